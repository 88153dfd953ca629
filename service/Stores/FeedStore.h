#pragma once
// The feeds of each binder, numbered from 1 per binder. What a feed touches
// (affected users, pages, names, comment, to-do) is kept as a small JSON detail.
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct FeedRow {
    QString boardId;
    qint64 sequence = 0;
    int type = 0;
    QString actorId;
    qint64 atMs = 0;
    // Keys: "effected" [user ids], "pages" [page sequences], "original_page",
    // "board_name", "file_name", "folder_name", "comment" {text, has_media},
    // "page_comment" {text, has_media}, "todo" (to-do sequence).
    QJsonObject detail;
};

class FeedStore {
public:
    explicit FeedStore(ServiceDatabase& db);

    std::optional<FeedRow> add(const QString& boardId, int type, const QString& actorId, const QJsonObject& detail, qint64 atMs);
    std::optional<FeedRow> last(const QString& boardId) const;
    QList<FeedRow> list(const QString& boardId) const;

private:
    ServiceDatabase& m_db;
};
