/*
 * Loads one binder's pages when constructed, then sends searches and comments for it and answers
 * the getters from what was loaded. Searches made before the load reply wait in m_afterLoad and
 * run in order once it arrives, whether it succeeded or not. Objects in replies are resolved
 * against the session's registry while that still holds this very binder object, and with a null
 * registry otherwise. Search results reach the delegate through deliver().
 */
#include "SDK/BoardViewModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"
#include "SDK/SdkFunctions.h"

#include <QJsonArray>

BoardViewModel::BoardViewModel(BoardViewModelDelegate* delegate, const CUserBoardPtr& board)
    : m_delegate(delegate)
    , m_board(board)
{
    attachDelegate(delegate);
    load();
}

void BoardViewModel::load()
{
    RiZevadoRED* s = session();
    if (!s || !m_board || s->userState() != 2) {
        // With nothing to request, the model counts as loaded with no pages, so later steps do not
        // wait for a reply that will not come.
        m_loaded = true;
        return;
    }
    QJsonObject args;
    args.insert(QLatin1String("board_id"), m_board->getBoardId());
    s->connection()->request(
        QStringLiteral("board.load"), args, [this](const SdkReply& reply) {
            // Looked up again because the session may have gone while the request was under way.
            RiZevadoRED* s = session();
            if (reply.ok() && s) {
                SdkObjectRegistry& registry = s->conversations()->registry();
                const QString id = m_board->getBoardId();
                // Only the binder still in the list is refreshed; a detached one keeps its last state.
                if (registry.board(id) == m_board)
                    m_board->applyJson(reply.result.value(QLatin1String("board")).toObject(), &registry);
                // Compared by pointer, not by id: another object may by now stand under the same
                // id, and then null is passed instead of the registry.
                SdkObjectRegistry* shared = registry.board(id) == m_board ? &registry : nullptr;
                for (const QJsonValue& v : reply.result.value(QLatin1String("pages")).toArray()) {
                    const QJsonObject json = v.toObject();
                    const CBoardPagePtr page = SdkObjectRegistry::resolvePage(shared, json, id);
                    if (!page)
                        continue;
                    const qint64 group = json.value(QLatin1String("group_sequence")).toInteger();
                    // A missing group_sequence also reads as 0 and means top level. A page with
                    // group_sequence 7 goes to m_groups[7], where getPagesWithinGroup() finds it
                    // through the group page whose own sequence is 7.
                    if (group == 0)
                        m_pages.append(page);
                    else
                        m_groups[group].append(page);
                }
                for (const QJsonValue& v : reply.result.value(QLatin1String("todos")).toArray())
                    SdkObjectRegistry::resolveTodo(shared, v.toObject(), id);
            }
            // Set before the steps run, so a step that calls whenLoaded() again is run at once
            // instead of being appended to a list that is no longer drained.
            m_loaded = true;
            // Moved out first, because a step may lead to cleanup(), which clears m_afterLoad and
            // would invalidate a loop over it.
            const QList<std::function<void()>> steps = std::exchange(m_afterLoad, {});
            for (const auto& step : steps)
                step();
        },
        this);
}

// Runs the step inside this call when loading is done, otherwise keeps it for the load reply.
void BoardViewModel::whenLoaded(std::function<void()> step)
{
    if (m_loaded)
        step();
    else
        m_afterLoad.append(std::move(step));
}

qint32 BoardViewModel::createInstantComment(const QString& text)
{
    RiZevadoRED* s = session();
    // The arguments are checked before the connection, so blank text while offline gives kInvalid,
    // not kNotConnected. The pointer comparison also refuses a binder whose id is now held by a
    // different object.
    if (isCleanedUp() || !s || s->userState() != 2 || text.trimmed().isEmpty() || !m_board
        || s->conversations()->registry().board(m_board->getBoardId()) != m_board)
        return SdkError::kInvalid;
    if (!s->connection()->isOpen())
        return SdkError::kNotConnected;
    QJsonObject args;
    args.insert(QLatin1String("board_id"), m_board->getBoardId());
    // Trimming serves the blank test alone; the text is sent as it was given.
    args.insert(QLatin1String("text"), text);
    args.insert(QLatin1String("uuid"), createGUID());
    // The session's store is the context: the comment goes out even if this model is dropped now.
    s->connection()->request(
        QStringLiteral("comment.create"), args, [](const SdkReply&) {}, s->conversations());
    return 10001;
}

qint32 BoardViewModel::createCommentOffline(const QString& text, const QString& mediaPath, quint64 mediaLength, const QString& uuid)
{
    RiZevadoRED* s = session();
    // Less strict than createInstantComment(): any user state but 0 will do, no open connection is
    // needed, and blank text is accepted when there is a media path.
    if (isCleanedUp() || !s || s->userState() == 0 || !m_board || (text.trimmed().isEmpty() && mediaPath.isEmpty()))
        return SdkError::kInvalid;
    // A uuid from the caller is kept, so the caller can recognise the queued comment by it; an
    // empty one is replaced by a new GUID.
    return s->conversations()->queueComment(m_board->getBoardId(), text, mediaPath, mediaLength, uuid.isEmpty() ? createGUID() : uuid);
}

void BoardViewModel::failSearch(qint32 code, const QString& message, const QString& key)
{
    const CUserBoardPtr board = m_board;
    // The closure holds its own pointer to the binder, which keeps the object alive until the
    // callback has run.
    deliver([this, code, message, board, key] { m_delegate->onBoardSearchRequestFailed(code, message, board, key); });
}

qint32 BoardViewModel::searchBoardWithKeyword(const QString& key)
{
    // After cleanup() there is no delegate left to call, so the code is only returned.
    if (isCleanedUp())
        return SdkError::kInvalid;
    RiZevadoRED* s = session();
    const QString invalid = SdkError::messageForCode(SdkError::kInvalid);
    if (!s || s->userState() != 2 || key.trimmed().isEmpty() || !m_board) {
        // A refused search is both returned and reported. Going through whenLoaded() keeps the
        // report in line behind searches that are already waiting for the load.
        whenLoaded([this, key, invalid] { failSearch(SdkError::kInvalid, invalid, key); });
        return SdkError::kInvalid;
    }
    whenLoaded([this, key] {
        RiZevadoRED* s = session();
        if (!s)
            return;
        QJsonObject args;
        args.insert(QLatin1String("board_id"), m_board->getBoardId());
        args.insert(QLatin1String("key"), key);
        s->connection()->request(
            QStringLiteral("board.searchIn"), args, [this, key](const SdkReply& reply) {
                RiZevadoRED* s = session();
                if (!reply.ok() || !s) {
                    // If the session is gone, even a successful reply is reported as kInvalid. A
                    // failure without a message gets the standard text for its code.
                    const qint32 code = s ? reply.code : SdkError::kInvalid;
                    return failSearch(code, reply.message.isEmpty() ? SdkError::messageForCode(code) : reply.message, key);
                }
                SdkObjectRegistry& registry = s->conversations()->registry();
                const QString id = m_board->getBoardId();
                SdkObjectRegistry* shared = registry.board(id) == m_board ? &registry : nullptr;
                QList<CObjectFeedPtr> feeds;
                for (const QJsonValue& v : reply.result.value(QLatin1String("feeds")).toArray())
                    if (const CObjectFeedPtr f = SdkObjectRegistry::resolveFeed(shared, v.toObject(), id))
                        feeds.append(f);
                QList<CBoardPagePtr> pages;
                for (const QJsonValue& v : reply.result.value(QLatin1String("pages")).toArray())
                    if (const CBoardPagePtr p = SdkObjectRegistry::resolvePage(shared, v.toObject(), id))
                        pages.append(p);
                QList<CBoardTodoPtr> todos;
                for (const QJsonValue& v : reply.result.value(QLatin1String("todos")).toArray())
                    if (const CBoardTodoPtr t = SdkObjectRegistry::resolveTodo(shared, v.toObject(), id))
                        todos.append(t);
                const CUserBoardPtr board = m_board;
                deliver([this, feeds, pages, todos, board, key] {
                    m_delegate->onBoardSearchRequestSuccessWithFeeds(feeds, pages, todos, board, key);
                });
            },
            this);
    });
    // Accepted, not finished: the request may still be waiting for the load.
    return 0;
}

QList<CBoardUserPtr> BoardViewModel::getUsers() const
{
    return m_board ? m_board->getBoardMembers() : QList<CBoardUserPtr>();
}

QList<CBoardPagePtr> BoardViewModel::getPages() const
{
    return m_pages;
}

QList<CBoardPagePtr> BoardViewModel::getPagesWithinGroup(const CBoardPagePtr& group) const
{
    // value() answers an empty list for an unknown sequence and, unlike operator[], adds no entry
    // to the hash.
    return group ? m_groups.value(group->getSequence()) : QList<CBoardPagePtr>();
}

QString BoardViewModel::getBoardThumbnailPath() const
{
    return m_board ? m_board->getBoardThumbnailPath() : QString();
}

BoardRecord BoardViewModel::board_object() const
{
    // Carries the id alone; resources and comments are left empty.
    return BoardRecord::builder().setId(m_board ? m_board->getBoardId() : QString()).build();
}

void BoardViewModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
    // Drops the waiting searches, so a load reply that arrives later does not start them.
    m_afterLoad.clear();
}
