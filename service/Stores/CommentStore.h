#pragma once
// Comments the users post, kept once per client uuid so that a resent offline
// comment is not stored twice.
#include <QJsonArray>
#include <QString>

#include <optional>

class ServiceDatabase;

class CommentStore {
public:
    struct Added {
        qint64 id = 0;
        bool duplicate = false;
        qint64 feedSequence = 0;  // of the first posting, for a duplicate
    };

    explicit CommentStore(ServiceDatabase& db);

    std::optional<Added> add(const QString& boardId, const QString& userId, const QString& text, const QString& clientUuid,
                             bool offline, qint64 mediaLength);
    void setFeedSequence(qint64 commentId, qint64 feedSequence);
    // Filters are optional (empty: any).
    QJsonArray list(const QString& userId, const QString& boardId) const;

private:
    ServiceDatabase& m_db;
};
