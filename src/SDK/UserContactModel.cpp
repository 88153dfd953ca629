/*
 * Serves lookups and searches straight from the session store's registry and passes the store's
 * change announcements on to the delegate. Nothing is cached here, so each read shows the registry
 * as it stands; with no session, or after cleanup(), reads give an empty result. Announcements go
 * through deliver(), so the delegate hears them on a later turn and only while it is still
 * attached. The one request sent to the service marks a board as read, and its effect returns as
 * an announcement rather than through the return value.
 */
#include "SDK/UserContactModel.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"
#include "SDK/SdkTextMatch.h"

#include <algorithm>

UserContactModel::UserContactModel(UserContactModelDelegate* delegate)
    : m_delegate(delegate)
{
    // Sets the base's flag that canDeliver() tests; without this call nothing queued through
    // deliver() would run.
    attachDelegate(delegate);
}

QList<CUserBoardPtr> UserContactModel::getConversations() const
{
    RiZevadoRED* s = session();
    return s && !isCleanedUp() ? s->conversations()->registry().boards() : QList<CUserBoardPtr>();
}

bool UserContactModel::isListLoading() const
{
    RiZevadoRED* s = session();
    return s && !isCleanedUp() && s->conversations()->isListing();
}

// 0 is also the answer without a session or after cleanup(), so it does not by itself prove that
// the list arrived.
qint32 UserContactModel::listLoadingFailure() const
{
    RiZevadoRED* s = session();
    return s && !isCleanedUp() ? s->conversations()->listingFailure() : 0;
}

CUserBoardPtr UserContactModel::getUserBoardByBoardId(const QString& boardId) const
{
    RiZevadoRED* s = session();
    return s && !isCleanedUp() ? s->conversations()->registry().board(boardId) : nullptr;
}

qint32 UserContactModel::clearUnReadMessages(const CUserBoardPtr& board)
{
    RiZevadoRED* s = session();
    // The board must be the very object the registry holds under its id: another object with the
    // same id is refused.
    if (isCleanedUp() || !s || s->userState() != 2 || !board || s->conversations()->registry().board(board->getBoardId()) != board)
        return SdkError::kInvalid;
    if (!s->connection()->isOpen())
        return SdkError::kNotConnected;
    QJsonObject args;
    args.insert(QLatin1String("board_id"), board->getBoardId());
    // The change comes back as conversation.updated to every model.
    s->connection()->request(
        QStringLiteral("board.markRead"), args, [](const SdkReply&) {}, s->conversations());
    // 0 means only that the request was handed over; the empty reply handler leaves a later
    // refusal unreported.
    return 0;
}

QList<CUserContactPtr> UserContactModel::searchContactsWithKeyword(const QString& key) const
{
    RiZevadoRED* s = session();
    if (!s || isCleanedUp())
        return {};
    QList<CUserContactPtr> out;
    for (const CUserContactPtr& c : s->conversations()->registry().contacts())
        if (SdkTextMatch::contains(c->getName(), key) || SdkTextMatch::contains(c->getEmail(), key))
            out.append(c);
    // Stable, so contacts whose names fold to the same text keep the registry's order.
    std::stable_sort(out.begin(), out.end(), [](const CUserContactPtr& l, const CUserContactPtr& r) {
        return SdkTextMatch::fold(l->getName()) < SdkTextMatch::fold(r->getName());
    });
    return out;
}

QList<CUserGroupPtr> UserContactModel::searchGroupWithKeyword(const QString& key) const
{
    RiZevadoRED* s = session();
    if (!s || isCleanedUp())
        return {};
    QList<CUserGroupPtr> out;
    for (const CUserGroupPtr& g : s->conversations()->registry().groups())
        if (SdkTextMatch::contains(g->getGroupName(), key))
            out.append(g);
    std::stable_sort(out.begin(), out.end(), [](const CUserGroupPtr& l, const CUserGroupPtr& r) {
        return SdkTextMatch::fold(l->getGroupName()) < SdkTextMatch::fold(r->getGroupName());
    });
    return out;
}

void UserContactModel::cleanup()
{
    UserModelBase::cleanup();
    // Queued callbacks read m_delegate when they run; the flag set by the base call stops them
    // before they could use this null.
    m_delegate = nullptr;
}

// Each callback holds its own shared pointer, so the board lives until delivery even if the store
// drops it. A kind not listed here is ignored.
void UserContactModel::announceConversation(const QString& kind, const CUserBoardPtr& board)
{
    if (kind == QLatin1String("created"))
        deliver([this, board] { m_delegate->onConversationCreated(board); });
    else if (kind == QLatin1String("listed"))
        deliver([this, board] { m_delegate->onConversationListed(board); });
    else if (kind == QLatin1String("updated"))
        deliver([this, board] { m_delegate->onConversationUpdated(board); });
    else if (kind == QLatin1String("deleted"))
        deliver([this, board] { m_delegate->onConversationDeleted(board); });
}

void UserContactModel::announceListed(const QList<CUserBoardPtr>& boards)
{
    // An empty page queues nothing.
    if (!boards.isEmpty())
        deliver([this, boards] { m_delegate->onConversationsListed(boards); });
}

void UserContactModel::announceListing(bool loading, qint32 code)
{
    deliver([this, loading, code] { m_delegate->onConversationListLoading(loading, code); });
}

void UserContactModel::announceContact(const QString& kind, const CUserContactPtr& contact)
{
    if (kind == QLatin1String("created"))
        deliver([this, contact] { m_delegate->onContactCreated(contact); });
    else if (kind == QLatin1String("updated"))
        deliver([this, contact] { m_delegate->onContactUpdated(contact); });
    else if (kind == QLatin1String("deleted"))
        deliver([this, contact] { m_delegate->onContactDeleted(contact); });
}
