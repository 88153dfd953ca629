#pragma once
// Pages and page groups of binders (metadata; the bytes live elsewhere). Other
// capabilities add rows through addPage, or through BoardActions::addPage when
// the members should see a feed and a change event.
#include <QList>
#include <QString>

#include <optional>

class ServiceDatabase;

struct PageRow {
    QString boardId;
    qint64 sequence = 0;  // given by addPage
    int type = 10;        // page types of the wire format: 10 photo, 30 video, 50 file, 70 clip...
    bool isGroup = false;
    qint64 groupSequence = 0;  // the group page it belongs to, 0 at top level
    QString name;
    QString originalName;
    qint64 width = 0;
    qint64 height = 0;
    qint64 mediaLength = 0;  // seconds
    qint64 size = 0;         // bytes
    QString comment;
    QString fileRef;  // how the owner of the bytes finds them again
    QString thumbnailRef;
    QString addedBy;       // user id
    qint64 createdMs = 0;  // 0: now
};

class PageStore {
public:
    explicit PageStore(ServiceDatabase& db);

    // Numbers the page in its binder; 0 when it could not be stored.
    qint64 addPage(const PageRow& page);
    std::optional<PageRow> page(const QString& boardId, qint64 sequence) const;
    // Every page of the binder in sequence order, groups and grouped pages included.
    QList<PageRow> list(const QString& boardId) const;

private:
    ServiceDatabase& m_db;
};
