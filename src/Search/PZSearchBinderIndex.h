#pragma once
// The binders' shown names in list order (latest first), made once and kept
// while the binders stay as they were: a keystroke then only tests the names.
#include "Search/PZGlobalSearchResultRules.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class PZSearchBinderIndex {
public:
    // Makes the names and order again when `revision` is not the one they were made at.
    void update(quint64 revision, const std::function<QList<CUserBoardPtr>()>& boards);
    void clear();
    bool isMade() const { return m_revision.has_value(); }

    // The binders whose name holds the key, in list order.
    QList<PZGlobalSearchResultRules::NamedBinder> matching(const QString& key) const;
    // Hands each of them to `found(board, name)`, copying nothing.
    template <typename Found>
    void forEachMatching(const QString& key, Found found) const
    {
        const PZGlobalSearchResultRules::KeyMatch match(key);
        for (const Entry& entry : m_entries) {
            if (match.matchesFolded(entry.folded))
                found(entry.board, entry.name);
        }
    }

private:
    struct Entry {
        quint64 time;
        QString name;
        // As the key is looked for in it.
        QString folded;
        CUserBoardPtr board;
    };

    std::optional<quint64> m_revision;
    std::vector<Entry> m_entries;
};
