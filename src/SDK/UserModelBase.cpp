#include "SDK/UserModelBase.h"

#include "SDK/DeliveryQueue.h"
#include "SDK/RiZevadoRED.h"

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
    return !m_delegateIsQObject || !m_delegateObject.isNull();
}

void UserModelBase::deliver(std::function<void()> callback)
{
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
    return s && !s->isCleanedUp() ? s : nullptr;
}
