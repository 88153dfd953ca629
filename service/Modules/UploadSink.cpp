/*
 * Receives an upload's body from a socket on one thread, hashing each piece as it arrives, while a
 * second thread writes the pieces to the file. They meet in a bounded queue guarded by m_mutex,
 * and m_wake signals both new bytes and freed room. Once the body ends, the writer is drained
 * before the digest is finished and the result sent. Progress and result are queued to the thread
 * m_home lives on, which must run an event loop.
 */
#include "service/Modules/UploadSink.h"

#include <cerrno>
#include <chrono>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr qint64 kPiece = 1024 * 1024;
constexpr qint64 kPausedPiece = 64 * 1024;
constexpr int kPollMs = 100;
// Bytes read but not yet written, at most.
constexpr qint64 kQueued = 16 * 1024 * 1024;

EVP_MD_CTX* hashOf(void* p)
{
    return static_cast<EVP_MD_CTX*>(p);
}
}  // namespace

UploadSink::UploadSink(Plan plan, std::function<void(qint64)> stored, std::function<bool(const QByteArray&)> keep,
                       std::function<void(const Result&)> done)
    : m_plan(std::move(plan))
    , m_stored(std::move(stored))
    , m_keep(std::move(keep))
    , m_done(std::move(done))
{
    // Never truncated: truncating makes ext4 write the whole file back when it
    // is closed, with the answer waiting.
    m_file = std::exchange(m_plan.file, -1);
    m_hash = EVP_MD_CTX_new();
    // On failure isOpen() turns false and start() does nothing.
    if (!m_hash || EVP_DigestInit_ex(hashOf(m_hash), EVP_sha256(), nullptr) != 1) {
        ::close(m_file);
        m_file = -1;
    }
}

UploadSink::~UploadSink()
{
    // The reading thread uses the hash context, so it must have ended before that is freed.
    stop();
    EVP_MD_CTX_free(hashOf(m_hash));
}

void UploadSink::start()
{
    if (m_file >= 0 && m_plan.fd >= 0 && !m_thread.isStarted())
        m_thread.start([this] { run(); });
}

void UploadSink::stop()
{
    {
        // Set under the lock, so that a thread about to wait on m_wake cannot miss the change.
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // run() joins the writer before it ends, so after this neither thread uses the descriptors
    // closed below.
    m_thread.join();
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    if (m_plan.fd >= 0)
        ::close(m_plan.fd);
    m_plan.fd = -1;
    m_stopped = true;
}

void UploadSink::post(std::function<void()> job)
{
    // Having m_home as context drops calls still queued when the sink is destroyed; m_stopped
    // silences those queued before stop().
    QMetaObject::invokeMethod(
        &m_home,
        [this, job = std::move(job)] {
            if (!m_stopped)
                job();
        },
        Qt::QueuedConnection);
}

bool UploadSink::store(QByteArray bytes)
{
    if (EVP_DigestUpdate(hashOf(m_hash), bytes.constData(), size_t(bytes.size())) != 1)
        return false;
    std::unique_lock lock(m_mutex);
    // Room is tested before adding, so a piece goes in whole: with 15.5 MiB queued, 1 MiB more
    // makes 16.5 and the next call waits.
    m_wake.wait(lock, [this] { return m_queued < kQueued || m_writeFailed || m_quit; });
    m_queued += bytes.size();
    m_queue.push_back(std::move(bytes));
    lock.unlock();
    m_wake.notify_all();
    return !m_writeFailed;
}

void UploadSink::write()
{
    for (;;) {
        QByteArray bytes;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_noMore || m_quit; });
            // After m_noMore the queue is still emptied first; after m_quit the rest is dropped.
            if (m_queue.empty() || m_quit)
                return;
            bytes = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued -= bytes.size();
        }
        m_wake.notify_all();
        for (qint64 at = 0; at < bytes.size() && !m_writeFailed;) {
            const ssize_t n = ::write(m_file, bytes.constData() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_writeFailed = true;
            at += std::max<ssize_t>(n, 0);
        }
        // Only what is written counts as stored.
        const qint64 stored = m_written_bytes += bytes.size();
        // With a step of 100, a length of 250 and pieces of 60, this reports 120 and 240. The full
        // length is left to the final result.
        if (stored - m_reported >= m_plan.reportStep && stored < m_plan.length) {
            m_reported = stored;
            post([this, stored] { m_stored(stored); });
        }
    }
}

// Waits until the writer has written everything handed to it.
bool UploadSink::drain()
{
    {
        std::unique_lock lock(m_mutex);
        m_noMore = true;
    }
    m_wake.notify_all();
    m_writer.join();
    return !m_writeFailed;
}

UploadSink::Result UploadSink::receive()
{
    Result result;
    bool faultHit = false;
    const auto take = [&](QByteArray bytes) {
        const qint64 size = bytes.size();
        // The piece that crosses the limit is dropped whole: with failAfter 100 and 80 received, a
        // piece of 30 stores nothing. It still counts as received, so the loop can reach the
        // body's end.
        if (!faultHit && m_plan.failAfter >= 0 && m_received + size > m_plan.failAfter)
            faultHit = true;
        m_received += size;
        if (faultHit || m_writeFailed)
            return;
        store(std::move(bytes));
    };
    take(std::exchange(m_plan.already, QByteArray()));
    const qint64 piece = m_plan.pauseMs > 0 ? kPausedPiece : kPiece;
    int idleMs = 0;
    while (m_received < m_plan.length && !(faultHit && m_plan.cutAtFail)) {
        if (m_quit)
            return result;
        pollfd p{m_plan.fd, POLLIN, 0};
        // The short wait lets m_quit be noticed; 300 empty waits in a row make the default 30 s
        // timeout.
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            idleMs += kPollMs;
            if (idleMs >= m_plan.idleTimeoutMs) {
                result.outcome = Outcome::Gone;
                return result;
            }
            continue;
        }
        // Never asks for more than the body has left, so bytes following it stay in the socket.
        QByteArray buffer(std::min(piece, m_plan.length - m_received), Qt::Uninitialized);
        const ssize_t n = ::recv(m_plan.fd, buffer.data(), size_t(buffer.size()), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            result.outcome = Outcome::Gone;
            return result;
        }
        idleMs = 0;
        buffer.truncate(n);
        take(std::move(buffer));
        if (m_plan.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_plan.pauseMs));
    }
    result.received = m_received;
    const bool written = drain();
    if (faultHit) {
        result.outcome = Outcome::FaultHit;
        return result;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Closed before m_keep sees the digest, and checked because a write error may surface only
    // here.
    const bool closed = ::close(m_file) == 0;
    m_file = -1;
    if (!written || !closed || EVP_DigestFinal_ex(hashOf(m_hash), digest, &length) != 1)
        return result;
    result.sha256 = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
    result.outcome = !m_keep || m_keep(result.sha256) ? Outcome::Stored : Outcome::Failed;
    return result;
}

void UploadSink::run()
{
    m_writer.start([this] { write(); });
    Result result = receive();
    // receive() returns early without draining when the client is gone or on m_quit, and the
    // writer must end then too.
    drain();
    if (m_quit)
        return;
    if (result.outcome == Outcome::Gone) {
        ::close(m_plan.fd);
    } else {
        result.fd = m_plan.fd;
    }
    // The descriptor is now closed or belongs to whoever gets the result, so stop() must not close
    // it.
    m_plan.fd = -1;
    post([this, result] { m_done(result); });
}
