#pragma once
// The binders' shown names in list order (latest first), made once and kept
// while the binders stay as they were: a keystroke then only tests the names.
#include "Search/PZGlobalSearchResultRules.h"

#include <QHash>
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
    class Binders : public std::vector<Binder> {
    public:
        using std::vector<Binder>::vector;
        // Where the binder stands, -1 when it is not among them. The lookup is
        // made on first use: a service's page asks it of every binder in it.
        qint32 positionOf(const QString& boardId) const;
        // Where the binders whose folded name holds `folded` stand, in order.
        std::vector<qint32> positionsHolding(const QString& folded) const;
        // Puts every folded name in one text, each after a separator: a key is
        // then looked for in one pass, not once a binder.
        void joinNames();

    private:
        mutable std::optional<QHash<QString, qint32>> m_positions;
        QString m_names;
        // Where each binder's name starts in m_names.
        std::vector<qint32> m_starts;
    };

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
        for (const qint32 position : matchingPositions(key)) {
            const Binder& binder = (*m_binders)[size_t(position)];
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
