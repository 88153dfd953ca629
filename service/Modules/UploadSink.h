#pragma once
// Reads an upload's body off the thread answering requests: a thread of its
// own takes the connection's bytes, hashes them (SHA-256) and writes them to
// the temporary file, so that other clients never wait on a large body. Made
// and destroyed on one thread; what it reports comes back there.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "Threading/BlockingWorker.h"

class UploadSink {
public:
    struct Plan {
        int fd = -1;         // the connection's own descriptor, the sink's until handed back
        QByteArray already;  // bytes of the body read before the hand-over
        qint64 length = 0;
        int file = -1;  // the temporary file, open for writing; the sink's from now on
        qint64 reportStep = 0;
        // Faults the tests arm: stop storing after this many bytes (-1: never),
        // then cut the connection at once or take in the rest; a pause after each piece.
        qint64 failAfter = -1;
        bool cutAtFail = false;
        int pauseMs = 0;
        int idleTimeoutMs = 30000;
    };
    enum class Outcome {
        Stored,    // in the file, kept under its digest
        Failed,    // the disk or the keeping failed
        FaultHit,  // failAfter was reached
        Gone       // the client left or stalled; the descriptor is closed
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        qint64 received = 0;
        QByteArray sha256;  // lower-case hex
        int fd = -1;        // handed back, unless Gone
    };

    // `stored`: how many bytes are in the file, now and then. `keep` gets the
    // finished file's digest on the sink's thread (moving a large file takes a while).
    UploadSink(Plan plan, std::function<void(qint64)> stored, std::function<bool(const QByteArray&)> keep,
               std::function<void(const Result&)> done);
    ~UploadSink();
    UploadSink(const UploadSink&) = delete;
    UploadSink& operator=(const UploadSink&) = delete;

    bool isOpen() const { return m_file >= 0; }
    void start();
    // Ends the reading at once; the file and the descriptor are closed, nothing more is reported.
    void stop();

private:
    void run();
    Result receive();
    // Hashes here and hands the bytes to the writer, which works beside the reading.
    bool store(QByteArray bytes);
    void write();
    bool drain();
    void post(std::function<void()> job);

    Plan m_plan;
    int m_file = -1;
    std::function<void(qint64)> m_stored;
    std::function<bool(const QByteArray&)> m_keep;
    std::function<void(const Result&)> m_done;
    QObject m_home;          // lives on the caller's thread; reports are queued to it
    bool m_stopped = false;  // on that thread only
    std::atomic_bool m_quit{false};
    BlockingWorker m_thread;
    void* m_hash = nullptr;
    qint64 m_received = 0;
    qint64 m_reported = 0;       // on the writer's thread
    qint64 m_written_bytes = 0;  // on the writer's thread
    std::atomic_bool m_writeFailed{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_noMore = false;
    BlockingWorker m_writer;
};
