/*
 * Gives the session's binder list and sends requests about it: answering an invitation, creating
 * and searching. Reads come straight from the registry of the conversation store and are empty
 * without a session or after cleanup(). Each request is checked locally first, and a return value
 * of 0 tells only that it was handed to the connection. A search reports its reply to the
 * delegate; the replies to the other requests are ignored.
 */
#include "SDK/BoardListViewModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"

#include <QJsonArray>

BoardListViewModel::BoardListViewModel(BoardListViewModelDelegate* delegate)
    : m_delegate(delegate)
{
    attachDelegate(delegate);
}

QList<CUserBoardPtr> BoardListViewModel::getBoards() const
{
    RiZevadoRED* s = session();
    return s && !isCleanedUp() ? s->conversations()->registry().boards() : QList<CUserBoardPtr>();
}

quint64 BoardListViewModel::boardsRevision() const
{
    RiZevadoRED* s = session();
    // 0 goes with the empty list that getBoards() returns under the same conditions.
    return s && !isCleanedUp() ? s->conversations()->registry().boardsRevision() : 0;
}

qint32 BoardListViewModel::answerInvitation(const QString& boardId, const QString& op)
{
    RiZevadoRED* s = session();
    if (isCleanedUp() || !s || s->userState() != 2)
        return SdkError::kInvalid;
    const CUserBoardPtr board = s->conversations()->registry().board(boardId);
    // An unknown id or a status other than 10 is refused before anything is sent.
    if (!board || board->getStatus() != 10)
        return SdkError::kInvalid;
    if (!s->connection()->isOpen())
        return SdkError::kNotConnected;
    QJsonObject args;
    args.insert(QLatin1String("board_id"), boardId);
    // The outcome arrives as the binder's change events.
    s->connection()->request(
        op, args, [](const SdkReply&) {}, s->conversations());
    return 0;
}

qint32 BoardListViewModel::acceptBoardWithId(const QString& boardId)
{
    return answerInvitation(boardId, QStringLiteral("board.accept"));
}

qint32 BoardListViewModel::declineBoardWithId(const QString& boardId)
{
    return answerInvitation(boardId, QStringLiteral("board.decline"));
}

qint32 BoardListViewModel::acceptBoard(const CUserBoardPtr& board)
{
    // Takes just the id; the status is read again from the registry's board, so an outdated object
    // does not decide.
    return board ? acceptBoardWithId(board->getBoardId()) : SdkError::kInvalid;
}

qint32 BoardListViewModel::declineBoard(const CUserBoardPtr& board)
{
    return board ? declineBoardWithId(board->getBoardId()) : SdkError::kInvalid;
}

qint32 BoardListViewModel::createBoardWithName(const QString& name)
{
    RiZevadoRED* s = session();
    // Trimming serves only the test: "   " is refused, but " Team " is sent with its spaces.
    if (isCleanedUp() || !s || s->userState() != 2 || name.trimmed().isEmpty())
        return SdkError::kInvalid;
    if (!s->connection()->isOpen())
        return SdkError::kNotConnected;
    QJsonObject args;
    args.insert(QLatin1String("name"), name);
    s->connection()->request(
        QStringLiteral("board.create"), args, [](const SdkReply&) {}, s->conversations());
    return 0;
}

qint32 BoardListViewModel::searchBoardWithKeyword(const QString& key, qint32 start, qint32 size)
{
    RiZevadoRED* s = session();
    // A closed connection gives kInvalid here, not kNotConnected as in the other requests.
    if (isCleanedUp() || !s || s->userState() != 2 || key.isEmpty() || size < 1 || start < 0 || !s->connection()->isOpen())
        return SdkError::kInvalid;
    QJsonObject args;
    args.insert(QLatin1String("key"), key);
    args.insert(QLatin1String("start"), start);
    args.insert(QLatin1String("size"), size);
    s->connection()->request(
        QStringLiteral("board.search"), args, [this, key](const SdkReply& reply) {
            if (!reply.ok()) {
                // The reply's own message wins; the text for the code fills in when it is empty.
                const QString message = reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message;
                deliver([this, code = reply.code, message, key] { m_delegate->onBoardSearchRequestFailed(code, message, key); });
                return;
            }
            // The reply arrives later, so the session is looked up again instead of keeping the
            // earlier pointer.
            RiZevadoRED* s = session();
            if (!s)
                return;
            SdkObjectRegistry& registry = s->conversations()->registry();
            QList<CUserBoardPtr> boards;
            // A missing or wrongly typed "boards" reads as an empty array, so it is reported as a
            // success with no hits.
            for (const QJsonValue& v : reply.result.value(QLatin1String("boards")).toArray()) {
                const QJsonObject json = v.toObject();
                // A hit the list holds is the list's own object, kept current by
                // the change events: applying the answer to it would count as a
                // change of the list, and every search after it would index the
                // whole list again. A hit the list does not hold yet is kept out
                // of the list: it arrives as "created".
                CUserBoardPtr board = registry.board(json.value(QLatin1String("id")).toString());
                if (!board)
                    board = CUserBoard::fromJson(json);
                // Entries that yield no board are left out, so the list can be shorter than the
                // answer.
                if (board)
                    boards.append(board);
            }
            deliver([this, boards, key] { m_delegate->onBoardSearchRequestSuccess(boards, key); });
        },
        this);
    return 0;
}

QList<CUserBoardCategoryPtr> BoardListViewModel::getCategories() const
{
    return {};
}

QList<CUserBoardPtr> BoardListViewModel::getBoardsWithinCategory(const CUserBoardCategoryPtr&) const
{
    return {};
}

void BoardListViewModel::cleanup()
{
    UserModelBase::cleanup();
    m_delegate = nullptr;
}
