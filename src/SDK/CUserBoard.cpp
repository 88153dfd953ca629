/*
 * Loads a binder from JSON, writes it back and finds its owner among its members. fromJson insists
 * on an id, then applyJson fills the rest and resolves the nested members and last feed under that
 * id. With a registry those nested objects can be shared with other holders; fromJson passes none.
 * toJson follows the tree downwards and ends there, since a feed writes only its binder's id and
 * not the binder itself.
 */
#include "SDK/CUserBoard.h"

#include "SDK/SdkJson.h"
#include "SDK/SdkObjectRegistry.h"

using namespace Qt::Literals::StringLiterals;

CUserBoard::CUserBoard(const QString& boardId)
    : SdkObject(Kind::UserBoard)
    , m_id(boardId)
{
}

CUserBoardPtr CUserBoard::fromJson(const QJsonObject& json)
{
    QString id;
    // An empty id is refused like a missing one, because the id is const and could not be supplied
    // later.
    if (!SdkJson::read(json, "id"_L1, id) || id.isEmpty())
        return nullptr;
    auto board = std::make_shared<CUserBoard>(id);
    board->applyJson(json, nullptr);
    return board;
}

// The "id" key is not read here, so the caller has to match the JSON to the binder beforehand.
void CUserBoard::applyJson(const QJsonObject& json, SdkObjectRegistry* registry)
{
    SdkJson::read(json, "sequence"_L1, m_sequence);
    SdkJson::read(json, "status"_L1, m_status);
    SdkJson::read(json, "unread"_L1, m_unread);
    SdkJson::read(json, "access_type"_L1, m_accessType);
    SdkJson::read(json, "is_meet"_L1, m_isMeet);
    SdkJson::read(json, "meet_started"_L1, m_meetStarted);
    SdkJson::read(json, "meet_ended"_L1, m_meetEnded);
    SdkJson::read(json, "session_key"_L1, m_sessionKey);
    SdkJson::readShared(json, "owner_id"_L1, m_ownerId);
    SdkJson::read(json, "is_owner"_L1, m_isOwner);
    SdkJson::read(json, "start_time"_L1, m_startTime);
    SdkJson::read(json, "created_time"_L1, m_createdTime);
    SdkJson::read(json, "last_feed_time"_L1, m_lastFeedTime);
    SdkJson::read(json, "updated_time"_L1, m_updatedTime);
    SdkJson::read(json, "scheduled_start"_L1, m_scheduledStart);
    SdkJson::read(json, "scheduled_end"_L1, m_scheduledEnd);
    SdkJson::read(json, "is_private"_L1, m_isPrivate);
    SdkJson::read(json, "name"_L1, m_name);
    SdkJson::readPicture(json, "thumbnail"_L1, m_thumbnail);
    // The binder's own id goes with each member object, as members are resolved per binder.
    SdkJson::readList(json, "members"_L1, m_members, [&](const QJsonObject& o) {
        return SdkObjectRegistry::resolveMember(registry, o, m_id);
    });
    // The feed may lack a binder id of its own in this JSON, so the id of the enclosing binder is
    // handed over.
    SdkJson::readObject(json, "last_feed"_L1, m_lastFeed, [&](const QJsonObject& o) {
        return SdkObjectRegistry::resolveFeed(registry, o, m_id);
    });
}

QJsonObject CUserBoard::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "id"_L1, m_id);
    SdkJson::put(json, "sequence"_L1, m_sequence);
    SdkJson::put(json, "status"_L1, m_status);
    SdkJson::put(json, "unread"_L1, m_unread);
    SdkJson::put(json, "access_type"_L1, m_accessType);
    SdkJson::put(json, "is_meet"_L1, m_isMeet);
    SdkJson::put(json, "meet_started"_L1, m_meetStarted);
    SdkJson::put(json, "meet_ended"_L1, m_meetEnded);
    SdkJson::put(json, "session_key"_L1, m_sessionKey);
    SdkJson::put(json, "owner_id"_L1, m_ownerId);
    SdkJson::put(json, "is_owner"_L1, m_isOwner);
    SdkJson::put(json, "start_time"_L1, m_startTime);
    SdkJson::put(json, "created_time"_L1, m_createdTime);
    SdkJson::put(json, "last_feed_time"_L1, m_lastFeedTime);
    SdkJson::put(json, "updated_time"_L1, m_updatedTime);
    SdkJson::put(json, "scheduled_start"_L1, m_scheduledStart);
    SdkJson::put(json, "scheduled_end"_L1, m_scheduledEnd);
    SdkJson::put(json, "is_private"_L1, m_isPrivate);
    SdkJson::put(json, "name"_L1, m_name);
    SdkJson::put(json, "thumbnail"_L1, m_thumbnail);
    // An empty member list is still written as an array, whereas a null last feed leaves its key
    // out.
    json.insert("members"_L1, SdkJson::toArray(m_members));
    if (m_lastFeed)
        json.insert("last_feed"_L1, m_lastFeed->toJson());
    return json;
}

// Searches the members in order on each call, so the result follows the current list. Null means
// that no owner id is known or that the owner is not among the loaded members.
CBoardUserPtr CUserBoard::getBoardOwner() const
{
    if (m_ownerId.isEmpty())
        return nullptr;
    for (const CBoardUserPtr& member : m_members) {
        if (member->getId() == m_ownerId)
            return member;
    }
    return nullptr;
}
