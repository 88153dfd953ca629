#pragma once
// Where an upload's body goes: a thread of its own hashes it and writes it to
// its temporary file, in the order given, so the thread answering requests
// only hands pieces over. Made, fed and destroyed on that one thread; what it
// reports comes back there.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class UploadSink {
public:
    struct Result {
        bool ok = false;
        qint64 stored = 0;
        QByteArray sha256;  // lower-case hex
    };

    // `stored`: how many bytes are in the file, now and then while they come.
    UploadSink(const QString& path, qint64 reportStep, std::function<void(qint64)> stored);
    ~UploadSink();
    UploadSink(const UploadSink&) = delete;
    UploadSink& operator=(const UploadSink&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False once a write failed.
    bool push(QByteArray piece);
    // Above this much waiting, the caller stops reading until `drained` is called.
    bool isFull() const;
    void whenDrained(std::function<void()> drained);
    // Everything pushed is written; `done` gets the outcome. The file is closed then.
    void finish(std::function<void(const Result&)> done);
    // Ends the writer at once and closes the file; nothing more is reported.
    void stop();

    static constexpr qint64 kHighWater = 8 * 1024 * 1024;

private:
    void run();
    void post(std::function<void()> job);

    int m_fd = -1;
    const qint64 m_reportStep;
    std::function<void(qint64)> m_stored;
    QObject m_home;          // lives on the caller's thread; reports are queued to it
    bool m_stopped = false;  // on that thread only

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_finishing = false;
    bool m_quit = false;
    bool m_failed = false;
    std::function<void()> m_drained;
    std::function<void(const Result&)> m_done;
    std::thread m_thread;
};
