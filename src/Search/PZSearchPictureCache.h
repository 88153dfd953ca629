#pragma once
// Pictures read from files for the result rows: each file is decoded once
// while it stays the same (size and time of change), so the rows of every
// keystroke do not read the same covers again. Holds at most `capacity`.
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

class PZSearchPictureCache {
public:
    explicit PZSearchPictureCache(qsizetype capacity = 512)
        : m_capacity(capacity)
    {
    }

    // The picture in the file at `path`; null when there is none or it does not load.
    QImage fileImage(const QString& path);
    qsizetype count() const { return m_pictures.size(); }

private:
    struct Entry {
        QDateTime changed;
        qint64 size = 0;
        QImage image;
    };
    qsizetype m_capacity;
    QHash<QString, Entry> m_pictures;
};
