#pragma once
// Binders, chats and meets, and who is in them with which status. Rows only;
// BoardActions makes the feeds and tells the clients.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ServiceDatabase;

struct BoardRow {
    QString id;
    qint64 sequence = 0;
    QString name;
    bool isPrivate = false;
    bool isMeet = false;
    QString ownerId;
    QString sessionKey;
    bool meetStarted = false;
    bool meetEnded = false;
    qint64 startMs = 0;
    qint64 scheduledStartMs = 0;
    qint64 scheduledEndMs = 0;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;
    QString createdBy;
    bool deleted = false;

    // In its members' lists: not deleted, and not a meet that is over.
    bool listed() const { return !deleted && !meetEnded; }
};

struct MemberRow {
    QString boardId;
    QString userId;
    int status = 0;  // 0 member, 10 invited
    int accessType = 200;
    int unread = 0;
    qint64 joined = 0;
};

class BoardStore {
public:
    static constexpr int kStatusMember = 0;
    static constexpr int kStatusInvited = 10;

    explicit BoardStore(ServiceDatabase& db);

    // Gives the row its id, sequence and times; empty on failure.
    std::optional<BoardRow> create(BoardRow row);
    std::optional<BoardRow> byId(const QString& id) const;
    std::optional<BoardRow> bySessionKey(const QString& key) const;
    bool update(const BoardRow& row);
    void touch(const QString& boardId, qint64 atMs);

    // Owner first, then in the order they joined.
    QList<MemberRow> members(const QString& boardId) const;
    std::optional<MemberRow> member(const QString& boardId, const QString& userId) const;
    QStringList memberIds(const QString& boardId) const;
    bool addMember(const QString& boardId, const QString& userId, int status, int accessType);
    bool setStatus(const QString& boardId, const QString& userId, int status);
    bool setAccessType(const QString& boardId, const QString& userId, int accessType);
    bool removeMember(const QString& boardId, const QString& userId);
    void bumpUnread(const QString& boardId, const QString& exceptUserId);
    bool clearUnread(const QString& boardId, const QString& userId);

    // The binders in the user's list, oldest first.
    QStringList listedBoardIdsOf(const QString& userId) const;
    // At most `limit` of them with an id above `afterId`, by id: a page of the
    // list read through the member index, whatever the list's size.
    QStringList listedBoardIdsOf(const QString& userId, const QString& afterId, int limit) const;
    // Private chats the user is in (for presence changes).
    QStringList privateBoardIdsWith(const QString& userId) const;

private:
    std::optional<BoardRow> one(const QString& where, const QVariant& value) const;

    ServiceDatabase& m_db;
};
