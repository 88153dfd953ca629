/*
 * Turns the JSON of one feed into an object and back, resolving the users, pages, comments and
 * to-do nested in it. fromJson first reads the sequence, builds the feed with its binder id, then
 * hands the same JSON to applyJson without a registry. A feed made with a BoardViewModel starts as
 * a placeholder instead, and setContent fills it from a record rather than from JSON. toJson
 * writes the fields back under the keys that applyJson reads and adds the binder id and sequence,
 * which applyJson leaves alone.
 */
#include "SDK/CObjectFeed.h"

#include "SDK/SdkJson.h"
#include "SDK/SdkObjectRegistry.h"

using namespace Qt::Literals::StringLiterals;

CObjectFeed::CObjectFeed(const QString& boardId, qint64 sequence)
    : SdkObject(Kind::ObjectFeed)
    , m_boardId(boardId)
    , m_sequence(sequence)
{
}

// The binder id stays empty until setContent supplies one, while the sequence is const and so
// remains 0. The delegate is a plain pointer that the feed does not own or delete.
CObjectFeed::CObjectFeed(BoardViewModel* delegate)
    : SdkObject(Kind::ObjectFeed)
    , m_sequence(0)
    , m_delegate(delegate)
    , m_placeholder(true)
{
}

// The optional keeps a sequence of 0 apart from a missing one: a "sequence" of 0 returns 0, an
// empty object returns nullopt.
std::optional<qint64> CObjectFeed::sequenceOf(const QJsonObject& json)
{
    qint64 sequence = 0;
    if (!SdkJson::read(json, "sequence"_L1, sequence))
        return std::nullopt;
    return sequence;
}

CObjectFeedPtr CObjectFeed::fromJson(const QJsonObject& json, const QString& parentBoardId)
{
    const auto sequence = sequenceOf(json);
    // This tests the optional and not the number, so a feed with sequence 0 is still built.
    if (!sequence)
        return nullptr;
    auto feed = std::make_shared<CObjectFeed>(SdkJson::boardIdOf(json, parentBoardId), *sequence);
    // Without a registry the binder is not looked up, so getBoard returns null on a feed made
    // here.
    feed->applyJson(json, nullptr);
    return feed;
}

// Callers must pass JSON that belongs to this feed, because neither the binder id nor the sequence
// in it is read or compared with the object's own.
void CObjectFeed::applyJson(const QJsonObject& json, SdkObjectRegistry* registry)
{
    const QString boardId = m_boardId;
    // Both helpers pass this feed's binder id along, so nested objects are resolved within the
    // same binder. They capture locals by reference and must not outlive this call.
    const auto member = [&](const QJsonObject& o) { return SdkObjectRegistry::resolveMember(registry, o, boardId); };
    const auto page = [&](const QJsonObject& o) { return SdkObjectRegistry::resolvePage(registry, o, boardId); };

    // The binder is looked up again only when the weak pointer no longer leads to one. It has to
    // be weak: CUserBoard holds its last feed by shared pointer, and a strong pointer back would
    // keep both alive for good.
    if (registry && m_board.expired())
        m_board = registry->board(m_boardId);
    SdkJson::read(json, "type"_L1, m_type);
    SdkJson::read(json, "timestamp"_L1, m_timestamp);
    SdkJson::readObject(json, "actor"_L1, m_actor, member);
    SdkJson::readShared(json, "actor_id"_L1, m_actorId);
    SdkJson::readShared(json, "actor_first_name"_L1, m_actorFirstName);
    SdkJson::readShared(json, "actor_last_name"_L1, m_actorLastName);
    SdkJson::readShared(json, "actor_name"_L1, m_actorName);
    SdkJson::readShared(json, "actor_email"_L1, m_actorEmail);
    SdkJson::read(json, "actor_group_names"_L1, m_actorGroupNames);
    SdkJson::readSharedPicture(json, "actor_picture"_L1, m_actorPicture);
    SdkJson::readObject(json, "effected_user"_L1, m_effectedUser, member);
    SdkJson::readList(json, "effected_users"_L1, m_effectedUsers, member);
    // Set afresh on each call from this JSON alone. An empty array gives true with an empty list,
    // a missing key gives false.
    m_hasEffectedUsers = json.value("effected_users"_L1).isArray();
    SdkJson::readList(json, "pages"_L1, m_pages, page);
    SdkJson::readObject(json, "original_page"_L1, m_originalPage, page);
    SdkJson::read(json, "board_name"_L1, m_boardName);
    SdkJson::read(json, "file_name"_L1, m_fileName);
    SdkJson::read(json, "folder_name"_L1, m_folderName);
    SdkJson::readObject(json, "page_comment"_L1, m_pageComment, &CBoardComment::fromJson);
    SdkJson::readObject(json, "board_comment"_L1, m_boardComment, &CBoardComment::fromJson);
    SdkJson::readObject(json, "todo"_L1, m_todo,
                        [&](const QJsonObject& o) { return SdkObjectRegistry::resolveTodo(registry, o, boardId); });
    SdkJson::readObject(json, "page"_L1, m_page, page);
    SdkJson::read(json, "page_comment_count"_L1, m_pageCommentCount);
    SdkJson::readPicture(json, "board_thumbnail"_L1, m_boardThumbnail);
    // The record is rebuilt as a whole, so both values start from the current one. With "a.pdf"
    // and 4 stored, JSON that carries only a resource_sequence of 7 builds "a.pdf" with 7. If
    // neither key is read, the old record stays untouched.
    QString resourceName = m_resource.name();
    qint64 resourceSequence = m_resource.sequence();
    const bool hasName = SdkJson::read(json, "resource_name"_L1, resourceName);
    const bool hasSequence = SdkJson::read(json, "resource_sequence"_L1, resourceSequence);
    if (hasName || hasSequence)
        m_resource = BoardResourceRecord::builder().setName(resourceName).setSequence(resourceSequence).build();
    SdkJson::read(json, "resource_convert_status"_L1, m_resourceConvertStatus);
    SdkJson::read(json, "resource_total_pages"_L1, m_resourceTotalPages);
    SdkJson::read(json, "page_title"_L1, m_pageTitle);
    SdkJson::read(json, "upload_uuid"_L1, m_uploadUUID);
}

QJsonObject CObjectFeed::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "board_id"_L1, m_boardId);
    SdkJson::put(json, "sequence"_L1, m_sequence);
    SdkJson::put(json, "type"_L1, m_type);
    SdkJson::put(json, "timestamp"_L1, m_timestamp);
    if (m_actor)
        json.insert("actor"_L1, m_actor->toJson());
    SdkJson::put(json, "actor_id"_L1, m_actorId);
    SdkJson::put(json, "actor_first_name"_L1, m_actorFirstName);
    SdkJson::put(json, "actor_last_name"_L1, m_actorLastName);
    SdkJson::put(json, "actor_name"_L1, m_actorName);
    SdkJson::put(json, "actor_email"_L1, m_actorEmail);
    SdkJson::put(json, "actor_group_names"_L1, m_actorGroupNames);
    SdkJson::put(json, "actor_picture"_L1, m_actorPicture);
    if (m_effectedUser)
        json.insert("effected_user"_L1, m_effectedUser->toJson());
    // The flag keeps an empty list distinct from none at all, so a feed that came with an empty
    // array is written with one again.
    if (m_hasEffectedUsers || !m_effectedUsers.isEmpty())
        json.insert("effected_users"_L1, SdkJson::toArray(m_effectedUsers));
    // Written even when the list is empty, unlike the single nested objects, which are left out
    // when null.
    json.insert("pages"_L1, SdkJson::toArray(m_pages));
    if (m_originalPage)
        json.insert("original_page"_L1, m_originalPage->toJson());
    SdkJson::put(json, "board_name"_L1, m_boardName);
    SdkJson::put(json, "file_name"_L1, m_fileName);
    SdkJson::put(json, "folder_name"_L1, m_folderName);
    if (m_pageComment)
        json.insert("page_comment"_L1, m_pageComment->toJson());
    if (m_boardComment)
        json.insert("board_comment"_L1, m_boardComment->toJson());
    if (m_todo)
        json.insert("todo"_L1, m_todo->toJson());
    if (m_page)
        json.insert("page"_L1, m_page->toJson());
    SdkJson::put(json, "page_comment_count"_L1, m_pageCommentCount);
    SdkJson::put(json, "board_thumbnail"_L1, m_boardThumbnail);
    SdkJson::put(json, "resource_name"_L1, m_resource.name());
    SdkJson::put(json, "resource_sequence"_L1, m_resource.sequence());
    SdkJson::put(json, "resource_convert_status"_L1, m_resourceConvertStatus);
    SdkJson::put(json, "resource_total_pages"_L1, m_resourceTotalPages);
    SdkJson::put(json, "page_title"_L1, m_pageTitle);
    SdkJson::put(json, "upload_uuid"_L1, m_uploadUUID);
    return json;
}

// Overwrites type, timestamp and actor id whatever they held, but replaces the binder id, resource
// and upload id only under the conditions below. The actor's name fields and the actor object are
// not touched.
void CObjectFeed::setContent(const ObjectFeedRecord& content)
{
    const BoardRecord board = content.board();
    // A shared feed keeps the binder it is registered under.
    if (m_placeholder && !board.id().isEmpty())
        m_boardId = board.id();
    m_type = content.type();
    m_timestamp = content.timestamp();
    m_actorId = content.actor().id();
    // A record without resources leaves the earlier resource in place; the check also guards
    // first(), which needs a non-empty list.
    if (!board.resources().isEmpty())
        m_resource = board.resources().first();
    // An upload id that is already set wins, for example one given through setUploadUUID before
    // this call.
    if (!board.comments().isEmpty() && m_uploadUUID.isEmpty())
        m_uploadUUID = board.comments().first().clientUuid();
}

QUrl CObjectFeed::getActorPicture2X() const { return SdkJson::pictureUrl(m_actorPicture); }

// Prefers the single user, then falls back to the first of the list, and returns null when the
// feed has neither.
CBoardUserPtr CObjectFeed::getEffectedUser() const
{
    if (m_effectedUser)
        return m_effectedUser;
    return m_effectedUsers.isEmpty() ? nullptr : m_effectedUsers.first();
}
