#pragma once
// What happens in binders, chats and meets, whoever causes it (a client, the
// test driver or the demo seed): rows change, a feed is made, every connected
// client of the users concerned gets its change event, and push messages go out.
// Results are ServiceError codes (0 done) unless said otherwise.
#include "service/Stores/BoardRecords.h"
#include "service/Stores/BoardStore.h"
#include "service/Stores/CommentStore.h"
#include "service/Stores/ContactStore.h"
#include "service/Stores/FeedStore.h"
#include "service/Stores/PageStore.h"
#include "service/Stores/RosterStore.h"
#include "service/Stores/TeamStore.h"
#include "service/Stores/TodoStore.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

class ServiceCore;

class BoardActions {
public:
    explicit BoardActions(ServiceCore& core);

    BoardStore& boards() { return m_boards; }
    FeedStore& feeds() { return m_feeds; }
    PageStore& pages() { return m_pages; }
    TodoStore& todos() { return m_todos; }
    CommentStore& comments() { return m_comments; }
    ContactStore& contacts() { return m_contacts; }
    TeamStore& teams() { return m_teams; }
    RosterStore& roster() { return m_roster; }
    BoardRecords& records() { return m_records; }

    // ---- Binders ----
    struct NewBoard {
        QString ownerId;
        QString name;
        bool isPrivate = false;
        QStringList memberIds;   // besides the owner, status 0
        QStringList invitedIds;  // status 10
        qint64 createdMs = 0;    // 0: now
    };
    std::optional<BoardRow> createBoard(const NewBoard& spec);
    int rename(const QString& boardId, const QString& actorId, const QString& name);
    int addMember(const QString& boardId, const QString& actorId, const QString& userId, int accessType);
    int removeMember(const QString& boardId, const QString& actorId, const QString& userId);
    int leave(const QString& boardId, const QString& userId);
    int setRole(const QString& boardId, const QString& actorId, const QString& userId, int accessType);
    int deleteBoard(const QString& boardId);
    // The binder when it is in the user's list: not deleted, not a meet that
    // is over, and the user among its members. What every reader of a binder asks.
    std::optional<BoardRow> listedBoardOf(const QString& boardId, const QString& userId) const;
    // The same for the meet of a session key.
    std::optional<BoardRow> openMeetOf(const QString& sessionKey, const QString& userId) const;

    // ---- Invitations ----
    int invite(const QString& boardId, const QString& inviterId, const QString& userId);
    int cancelInvite(const QString& boardId, const QString& actorId, const QString& userId);
    int accept(const QString& boardId, const QString& userId);
    int decline(const QString& boardId, const QString& userId);

    // ---- Feeds, comments, pages, to-dos ----
    // Any feed: the binder's time, last feed and the others' unread counts move.
    // atMs 0: now.
    std::optional<FeedRow> postFeed(const QString& boardId, const QString& actorId, int type, const QJsonObject& detail = {},
                                    qint64 atMs = 0);
    struct CommentResult {
        int code = 0;
        qint64 feedSequence = 0;
        bool duplicate = false;
    };
    CommentResult comment(const QString& boardId, const QString& userId, const QString& text, const QString& clientUuid = {},
                          bool offline = false, qint64 mediaLength = 0);
    // Stores the page and makes feed `feedType` (200 page created; 0: no feed,
    // no event). The page's sequence, or 0 when the binder is unknown.
    qint64 addPage(const PageRow& page, int feedType = 200);
    qint64 addTodo(const QString& boardId, const QString& actorId, const QString& name);
    // A to-do feed (601-610) on an existing to-do, with its push message.
    int todoEvent(const QString& boardId, const QString& actorId, qint64 todoSequence, int type, const QString& assigneeId = {});
    int markRead(const QString& boardId, const QString& userId);
    int recordAccess(const QString& boardId, const QString& userId);

    // ---- Meets ----
    std::optional<BoardRow> startMeet(const QString& hostId, const QString& name, const QStringList& memberIds);
    // Starts a meet that was scheduled.
    int startScheduledMeet(const QString& boardId);
    std::optional<BoardRow> scheduleMeet(const QString& hostId, const QString& name, const QStringList& inviteeIds, qint64 startMs,
                                         qint64 endMs);
    int endMeet(const QString& boardId);
    // A member enters a started meet from a device; every member hears
    // meet.roster_entered. Entering again from a device already in the roster
    // answers that entry and tells nobody.
    struct RosterEntry {
        int code = 0;
        RosterRow row;
        bool already = false;
    };
    RosterEntry rosterEnter(const QString& sessionKey, const QString& userId, const QString& device);
    int rosterLeave(const QString& rosterId);
    // The user's entries leave, from one device or (empty) from all; the ids that left.
    QStringList rosterLeaveUser(const QString& sessionKey, const QString& userId, const QString& device);
    QJsonObject rosterJson(const RosterRow& row);

    // ---- People ----
    void setPresence(const QString& userId, bool online);
    bool putContact(const QString& ownerId, const ContactRow& contact);
    bool deleteContact(const QString& ownerId, const QString& contactId);
    QString addTeam(const QString& name, const QStringList& memberIds);

    // ---- Reading ----
    // One page of the listed binders with members and last feeds, contacts
    // and teams, as compact JSON text: `boards` with ids above
    // `afterId`, at most `size` of them and about `budget` bytes (one at least),
    // `next` (the id to continue after, empty at the end; also given in
    // `*next`) and, on the first page, `contacts` and `teams`. Pages keep every
    // answer of a long list well under what a client takes in one message.
    QByteArray snapshotPage(const QString& userId, const QString& afterId, int size, qsizetype budget, QString* next = nullptr);
    // `count` binders owned by the user, each with its creation feed, in one
    // transaction and telling nobody (test set-up of large accounts); how many.
    int seedBoards(const QString& ownerId, const QString& namePrefix, int count, int unread = 0);
    QJsonObject boardJson(const BoardRow& row, const QString& viewerId);
    QString nameOf(const QString& userId) const;

private:
    // What every form of the snapshot sends whole.
    QJsonArray contactsJson(const QString& userId);
    QJsonArray teamsJson(const QString& userId);
    // 0 when the user has an invitation to the binder to answer; else the refusal.
    int pendingInvitation(const QString& boardId, const QString& userId) const;
    // Sends conversation.<kind> with the binder as each user sees it, to the
    // users who are connected.
    void tellBoard(const QString& kind, const BoardRow& row, const QStringList& userIds);
    void tellGone(const BoardRow& row, const QStringList& userIds);
    void tellUser(const QString& userId, const QString& event, const QJsonObject& fields);
    void push(const QString& userId, const QJsonObject& payload);
    qint64 now() const;

    ServiceCore& m_core;
    BoardStore m_boards;
    FeedStore m_feeds;
    PageStore m_pages;
    TodoStore m_todos;
    CommentStore m_comments;
    ContactStore m_contacts;
    TeamStore m_teams;
    RosterStore m_roster;
    BoardRecords m_records;
};
