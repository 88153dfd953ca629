/*
 * Keeps the state of one binder, with its members and its latest feed as shared objects. applyJson
 * is what changes that state after construction; the getters hand out copies or shared pointers.
 * The binder owns a reference to its last feed, while the feed refers back only weakly.
 */
#pragma once
// A binder, chat or meet; one object per binder id while it is in the user's list.
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QList>

class SdkObjectRegistry;
class CUserBoard;
using CUserBoardPtr = std::shared_ptr<CUserBoard>;

class CUserBoard : public SdkObject {
public:
    explicit CUserBoard(const QString& boardId);

    // An object of its own, outside any registry; null without an "id".
    static CUserBoardPtr fromJson(const QJsonObject& json);
    // Nested members and the last feed are shared through the registry when one is given.
    void applyJson(const QJsonObject& json, SdkObjectRegistry* registry);
    QJsonObject toJson() const;

    QString getBoardId() const { return m_id; }
    quint64 getSequence() const { return m_sequence; }
    qint32 getStatus() const { return m_status; }
    qint32 getUnreadFeedCount() const { return m_unread; }
    qint32 getAccessType() const { return m_accessType; }
    bool isMeet() const { return m_isMeet; }
    bool isMeetStarted() const { return m_meetStarted; }
    bool isMeetEnded() const { return m_meetEnded; }
    QString getSessionKey() const { return m_sessionKey; }
    // Found through the owner id and the member list, so it can be null even when an owner id is
    // set.
    CBoardUserPtr getBoardOwner() const;
    // Taken from the JSON as given and not worked out by comparing owner ids.
    bool isBoardOwner() const { return m_isOwner; }
    quint64 getStartTime() const { return m_startTime; }
    quint64 getCreatedTime() const { return m_createdTime; }
    // A field of its own, not read from the last feed, so it can be set while getLastFeed is null.
    quint64 getLastFeedTimestamp() const { return m_lastFeedTime; }
    quint64 getBoardUpdatedTime() const { return m_updatedTime; }
    quint64 getScheduledStartTime() const { return m_scheduledStart; }
    quint64 getScheduledEndTime() const { return m_scheduledEnd; }
    CObjectFeedPtr getLastFeed() const { return m_lastFeed; }
    bool isPrivateConversation() const { return m_isPrivate; }
    QString getBoardName() const { return m_name; }
    QList<CBoardUserPtr> getBoardMembers() const { return m_members; }
    // Counts the members loaded into the list; the cast narrows Qt's list size type to 32 bits.
    qint32 getBoardMembersCount() const { return static_cast<qint32>(m_members.size()); }
    QString getBoardThumbnailPath() const { return m_thumbnail; }

private:
    // Const, so a binder cannot change its identity while others hold a pointer to it.
    const QString m_id;
    quint64 m_sequence = 0;
    qint32 m_status = 0;
    qint32 m_unread = 0;
    qint32 m_accessType = 0;
    bool m_isMeet = false;
    bool m_meetStarted = false;
    bool m_meetEnded = false;
    QString m_sessionKey;
    QString m_ownerId;
    bool m_isOwner = false;
    quint64 m_startTime = 0;
    quint64 m_createdTime = 0;
    quint64 m_lastFeedTime = 0;
    quint64 m_updatedTime = 0;
    quint64 m_scheduledStart = 0;
    quint64 m_scheduledEnd = 0;
    CObjectFeedPtr m_lastFeed;
    bool m_isPrivate = false;
    QString m_name;
    QList<CBoardUserPtr> m_members;
    QString m_thumbnail;
};

Q_DECLARE_METATYPE(CUserBoardPtr)
