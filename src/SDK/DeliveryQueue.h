#pragma once
// Runs queued deliveries one per event-loop turn, in order. Each delivery is
// dropped when its context object is gone by then.
#include <QObject>
#include <QPointer>
#include <QQueue>

#include <functional>

class DeliveryQueue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void post(QObject* context, std::function<void()> delivery);
    void clear();
    bool isEmpty() const { return m_queue.isEmpty(); }

private:
    struct Item {
        QPointer<QObject> context;
        std::function<void()> delivery;
    };
    void runOne();
    void schedule();

    QQueue<Item> m_queue;
    bool m_scheduled = false;
};
