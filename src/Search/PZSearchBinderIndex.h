#pragma once
// The binders' shown names in list order (latest first), made once and kept
// while the binders stay as they were: a keystroke then only tests the names.
#include "Search/PZGlobalSearchResultRules.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PZSearchBinderIndex {
public:
    struct Binder {
        quint64 time;
        QString name;
        // As the key is looked for in it.
        QString folded;
        CUserBoardPtr board;
    };
    // Never changed once made: results listing some of them keep them while the
    // index is made anew.
    using Binders = std::vector<Binder>;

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
        for (const Binder& binder : *m_binders) {
            if (match.matchesFolded(binder.folded))
                found(binder.board, binder.name);
        }
    }
    // Where the matching binders stand in binders().
    std::vector<qint32> matchingPositions(const QString& key) const;
    const std::shared_ptr<const Binders>& binders() const { return m_binders; }

private:
    std::optional<quint64> m_revision;
    std::shared_ptr<const Binders> m_binders = std::make_shared<const Binders>();
};
