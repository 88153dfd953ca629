/*
 * Registers each model with the shared session, if there is one, and runs delegate callbacks
 * later, through the session's delivery queue or else Qt's event loop. Whether a callback may run
 * is decided when its turn comes, so a cleanup() after queueing still stops it.
 */
#include "SDK/UserModelBase.h"

#include "SDK/DeliveryQueue.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/CUserBoard.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"

UserModelBase::UserModelBase(QObject* parent)
    : QObject(parent)
{
    if (RiZevadoRED* s = RiZevadoRED::sharedInstance())
        s->registerModel(this);
}

UserModelBase::~UserModelBase()
{
    m_cleanedUp = true;
}

void UserModelBase::cleanup()
{
    m_cleanedUp = true;
    m_hasDelegate = false;
    m_delegateObject.clear();
}

bool UserModelBase::canDeliver() const
{
    if (m_cleanedUp || !m_hasDelegate)
        return false;
    // A delegate that is no QObject cannot be watched and counts as alive until cleanup(); a
    // QObject one stops delivery once destroyed.
    return !m_delegateIsQObject || !m_delegateObject.isNull();
}

void UserModelBase::deliver(std::function<void()> callback)
{
    // Guards against the model being deleted between queueing and running.
    QPointer<UserModelBase> self(this);
    auto guarded = [self, callback = std::move(callback)] {
        if (self && self->canDeliver())
            callback();
    };
    RiZevadoRED* s = session();
    if (s)
        s->deliveryQueue()->post(this, std::move(guarded));
    else
        QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

RiZevadoRED* UserModelBase::session() const
{
    RiZevadoRED* s = RiZevadoRED::sharedInstance();
    // A session already cleaned up counts as none.
    return s && !s->isCleanedUp() ? s : nullptr;
}

qint32 UserModelBase::UpdateBoardAccessedTime(const CUserBoardPtr& board)
{
    RiZevadoRED* s = RiZevadoRED::sharedInstance();
    if (!s || s->isCleanedUp() || s->userState() != 2 || !board)
        return SdkError::kInvalid;
    if (!s->connection()->isOpen())
        return SdkError::kNotConnected;
    QJsonObject args;
    args.insert(QLatin1String("board_id"), board->getBoardId());
    s->connection()->request(
        QStringLiteral("board.accessed"), args, [](const SdkReply&) {}, s->conversations());
    return 0;
}
