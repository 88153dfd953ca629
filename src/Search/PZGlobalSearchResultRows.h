#pragma once
// The rows of one result section in display order. The local binders that
// matched a key are listed by their place in the binder index, and a row's
// item is made only when something asks for that row: a key matching
// thousands of binders makes the items of the screenful shown.
#include "Search/PZGlobalSearchResultEntry.h"
#include "Search/PZSearchBinderIndex.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class PZGlobalSearchResultSectionItem;

class PZGlobalSearchResultRows {
public:
    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    // Makes the row's item if it is not made yet.
    PZGlobalSearchResultEntryPtr at(qsizetype row) const;
    // As at(), null past the ends.
    PZGlobalSearchResultEntryPtr value(qsizetype row) const;
    PZGlobalSearchResultEntryPtr last() const { return at(size() - 1); }

    void append(const PZGlobalSearchResultEntryPtr& entry) { m_rows.push_back({entry, -1}); }
    void insert(qsizetype row, const PZGlobalSearchResultEntryPtr& entry);
    void remove(qsizetype row, qsizetype count = 1);
    void removeLast() { m_rows.pop_back(); }
    void clear()
    {
        m_rows.clear();
        m_inIndexOrder = true;
    }

    // Lists these binders of `binders` at the end, their items made as they are
    // asked for. The first of them becomes `section`'s first item when nothing
    // is listed before it.
    void appendBinders(std::shared_ptr<const PZSearchBinderIndex::Binders> binders, const std::vector<qint32>& positions,
                       const std::shared_ptr<PZGlobalSearchResultSectionItem>& section);

    // False for a binder whose item nothing has asked for yet.
    bool isMade(qsizetype row) const;
    qsizetype madeCount() const;
    // Rows from `row` on whose items are not made yet: all binders of the index,
    // listed alike.
    qsizetype unmadeRunFrom(qsizetype row) const;
    // The row of the binder's own item (not one of its sub-items), -1 when not listed.
    qsizetype rowOfBinder(const QString& boardId) const;

private:
    struct Row {
        mutable PZGlobalSearchResultEntryPtr made;
        // In m_binders while not made; -1 for a row handed in made.
        qint32 binder = -1;
        bool isLazy() const { return !made && binder >= 0; }
    };

    // The row listing the index's binder at `position`, -1 when none does.
    qsizetype rowOfPosition(qint32 position) const;

    std::vector<Row> m_rows;
    // The rows listed from the index stand in the index's order (the rest
    // between them were handed in made): a binder's row is searched for by halves.
    bool m_inIndexOrder = true;
    std::shared_ptr<const PZSearchBinderIndex::Binders> m_binders;
    qint32 m_firstBinder = -1;
    std::weak_ptr<PZGlobalSearchResultSectionItem> m_section;
};
