/*
 * A small value compared by both indexes; a default one is section 0, row 0.
 */
#pragma once
// A two-index path into a sectioned table: section first, row second.
#include <QString>
#include <QtGlobal>

class IndexPath {
public:
    IndexPath() = default;
    // Takes the row first, whereas the constructor takes the section first; that one is private,
    // so callers meet a single argument order.
    static IndexPath indexPathForRowInSection(qint64 row, qint64 section) { return IndexPath(section, row); }

    qint64 section() const { return m_section; }
    qint64 row() const { return m_row; }
    bool operator==(const IndexPath&) const = default;
    QString debugDescription() const;

private:
    IndexPath(qint64 section, qint64 row)
        : m_section(section)
        , m_row(row)
    {
    }

    qint64 m_section = 0;
    qint64 m_row = 0;
};
