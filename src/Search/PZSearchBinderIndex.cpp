/*
 * Keeps the binders' names folded and sorted, so that a search key usually costs one pass over a
 * single joined text. A call to update with a new revision rebuilds the list, sorts it and joins
 * the names. Searches turn a key into positions in that list, and names and boards are read
 * through those positions. A rebuild puts a new shared list in place, so positions belong to the
 * list they were found in.
 */
#include "Search/PZSearchBinderIndex.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "SDK/CUserBoard.h"

#include <algorithm>

namespace Rules = PZGlobalSearchResultRules;

void PZSearchBinderIndex::update(quint64 revision, const std::function<QList<CUserBoardPtr>()>& boards)
{
    if (m_revision == revision)
        return;
    m_revision = revision;
    const QList<CUserBoardPtr> all = boards();
    auto made = std::make_shared<Binders>();
    made->reserve(size_t(all.size()));
    for (const CUserBoardPtr& board : all) {
        QString name = CUserBoardExtension::displayName(board);
        QString folded = Rules::KeyMatch::foldText(name);
        // The folded text is made before this line because the name is moved away here.
        made->push_back({Rules::binderTime(board), std::move(name), std::move(folded), board});
    }
    // Sorted once: the matches of any key then come out in order.
    std::stable_sort(made->begin(), made->end(), [](const Binder& l, const Binder& r) {
        return Rules::binderComesBefore(l.time, l.name, r.time, r.name);
    });
    // Joining comes after the sort, since the recorded starts are indexed by sorted position.
    made->joinNames();
    m_binders = std::move(made);
}

// Boards that are null get no entry, and of two with the same id the later position wins.
qint32 PZSearchBinderIndex::Binders::positionOf(const QString& boardId) const
{
    if (!m_positions) {
        QHash<QString, qint32> positions;
        positions.reserve(qsizetype(size()));
        for (size_t i = 0; i < size(); ++i) {
            if (const CUserBoardPtr& board = (*this)[i].board)
                positions.insert(board->getBoardId(), qint32(i));
        }
        m_positions = std::move(positions);
    }
    return m_positions->value(boardId, -1);
}

void PZSearchBinderIndex::clear()
{
    // Without a revision the next update rebuilds, even for the number used last.
    m_revision.reset();
    m_binders = std::make_shared<const Binders>();
}

namespace {
// Between two names in the joined text; no folded name holds it.
constexpr QChar kSeparator = QChar(0);
}  // namespace

void PZSearchBinderIndex::Binders::joinNames()
{
    qsizetype length = 0;
    for (const Binder& binder : *this)
        length += binder.folded.size() + 1;
    m_names.clear();
    m_names.reserve(length);
    m_starts.clear();
    m_starts.reserve(size());
    for (const Binder& binder : *this) {
        m_names += kSeparator;
        m_starts.push_back(qint32(m_names.size()));
        m_names += binder.folded;
    }
}

std::vector<qint32> PZSearchBinderIndex::Binders::positionsHolding(const QString& folded) const
{
    std::vector<qint32> out;
    // An empty key finds nothing here, though every name would "contain" it.
    if (folded.isEmpty())
        return out;
    // A key that holds the separator (or names not joined) is looked for name by name.
    if (m_starts.size() != size() || folded.contains(kSeparator)) {
        for (size_t i = 0; i < size(); ++i) {
            if ((*this)[i].folded.contains(folded))
                out.push_back(qint32(i));
        }
        return out;
    }
    // With names "ab" and "cab" the starts are 1 and 4. Key "ab" is found at 1, giving position 0;
    // the search resumes at 4, finds 5 and gives position 1.
    const QStringView names(m_names);
    size_t binder = 0;
    qsizetype from = 0;
    while (binder < size()) {
        const qsizetype found = names.indexOf(folded, from);
        if (found < 0)
            break;
        // The name it is in: the last one starting at or before it.
        while (binder + 1 < size() && m_starts[binder + 1] <= found)
            ++binder;
        out.push_back(qint32(binder));
        ++binder;
        // Jumping to the next name's start keeps a name that holds the key twice from being listed
        // twice.
        if (binder < size())
            from = m_starts[binder];
    }
    return out;
}

std::vector<qint32> PZSearchBinderIndex::matchingPositions(const QString& key) const
{
    return m_binders->positionsHolding(Rules::KeyMatch(key).folded());
}

QList<Rules::NamedBinder> PZSearchBinderIndex::matching(const QString& key) const
{
    QList<Rules::NamedBinder> out;
    forEachMatching(key, [&out](const CUserBoardPtr& board, const QString& name) { out.append({board, name}); });
    return out;
}
