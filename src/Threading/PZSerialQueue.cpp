/*
 * Posts blocks to an object living on the thread, whose event loop runs them in order.
 */
#include "Threading/PZSerialQueue.h"

#include <QMetaObject>

PZSerialQueue::PZSerialQueue(const QString& name)
{
    m_thread.setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

PZSerialQueue::~PZSerialQueue()
{
    // Waits behind the blocks already queued; quit() alone could leave them unrun.
    sync([] {});
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void PZSerialQueue::async(std::function<void()> block)
{
    QMetaObject::invokeMethod(m_context, std::move(block), Qt::QueuedConnection);
}

void PZSerialQueue::sync(const std::function<void()>& block)
{
    // A blocking call to its own thread would wait forever.
    if (isCurrent()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(m_context, block, Qt::BlockingQueuedConnection);
}

bool PZSerialQueue::isCurrent() const
{
    return QThread::currentThread() == &m_thread;
}
