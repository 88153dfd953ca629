#pragma once
// A named thread that runs blocks one after another, in the order given.
// context() lives on it, for timers and sockets that belong there.
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

class PZSerialQueue {
public:
    explicit PZSerialQueue(const QString& name);
    ~PZSerialQueue();  // runs what is queued, then joins
    PZSerialQueue(const PZSerialQueue&) = delete;
    PZSerialQueue& operator=(const PZSerialQueue&) = delete;

    void async(std::function<void()> block);
    // Runs `block` on the queue and waits for it (at once when called on the queue).
    void sync(const std::function<void()>& block);
    bool isCurrent() const;
    QObject* context() const { return m_context; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};
