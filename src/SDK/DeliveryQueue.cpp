#include "SDK/DeliveryQueue.h"

void DeliveryQueue::post(QObject* context, std::function<void()> delivery)
{
    m_queue.enqueue({context, std::move(delivery)});
    schedule();
}

void DeliveryQueue::clear()
{
    m_queue.clear();
}

void DeliveryQueue::schedule()
{
    if (m_scheduled || m_queue.isEmpty())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &DeliveryQueue::runOne, Qt::QueuedConnection);
}

void DeliveryQueue::runOne()
{
    m_scheduled = false;
    if (m_queue.isEmpty())
        return;
    Item item = m_queue.dequeue();
    // The next one goes on its own turn; schedule first, because the delivery may
    // delete whoever made the request (never this queue).
    schedule();
    if (item.context)
        item.delivery();
}
