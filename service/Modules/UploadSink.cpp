#include "service/Modules/UploadSink.h"

#include <QFile>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>

UploadSink::UploadSink(const QString& path, qint64 reportStep, std::function<void(qint64)> stored)
    : m_reportStep(reportStep)
    , m_stored(std::move(stored))
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        m_thread = std::thread([this] { run(); });
}

UploadSink::~UploadSink()
{
    stop();
}

void UploadSink::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_stopped = true;
}

bool UploadSink::push(QByteArray piece)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed || m_finishing)
            return false;
        m_queued += piece.size();
        m_queue.push_back(std::move(piece));
    }
    m_wake.notify_all();
    return true;
}

bool UploadSink::isFull() const
{
    std::lock_guard lock(m_mutex);
    return m_queued >= kHighWater;
}

void UploadSink::whenDrained(std::function<void()> drained)
{
    std::unique_lock lock(m_mutex);
    if (m_queued < kHighWater / 2 || m_failed) {
        lock.unlock();
        drained();
        return;
    }
    m_drained = std::move(drained);
}

void UploadSink::finish(std::function<void(const Result&)> done)
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
        m_done = std::move(done);
    }
    m_wake.notify_all();
}

void UploadSink::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(
        &m_home,
        [this, job = std::move(job)] {
            if (!m_stopped)
                job();
        },
        Qt::QueuedConnection);
}

void UploadSink::run()
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = hash && EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) == 1;
    qint64 stored = 0;
    qint64 reported = 0;
    for (;;) {
        QByteArray piece;
        std::function<void()> drained;
        std::function<void(const Result&)> done;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty() || m_finishing; });
            if (m_quit)
                return;
            if (!m_queue.empty()) {
                piece = std::move(m_queue.front());
                m_queue.pop_front();
                m_queued -= piece.size();
                if (m_drained && m_queued < kHighWater / 2)
                    drained = std::exchange(m_drained, nullptr);
            } else {
                done = std::exchange(m_done, nullptr);
            }
        }
        if (drained)
            post(std::move(drained));
        if (!piece.isNull()) {
            ok = ok && EVP_DigestUpdate(hash.get(), piece.constData(), size_t(piece.size())) == 1;
            for (qsizetype at = 0; ok && at < piece.size();) {
                const ssize_t n = ::write(m_fd, piece.constData() + at, size_t(piece.size() - at));
                if (n < 0 && errno == EINTR)
                    continue;
                ok = n > 0;
                at += std::max<ssize_t>(n, 0);
            }
            if (!ok) {
                std::lock_guard lock(m_mutex);
                m_failed = true;
                if (m_drained)
                    post(std::exchange(m_drained, nullptr));
                continue;
            }
            stored += piece.size();
            if (stored - reported >= m_reportStep && m_stored) {
                reported = stored;
                post([this, stored] { m_stored(stored); });
            }
            continue;
        }
        if (!done)
            return;
        Result result;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        result.ok = ok && ::close(m_fd) == 0 && EVP_DigestFinal_ex(hash.get(), digest, &length) == 1;
        m_fd = -1;
        result.stored = stored;
        if (result.ok)
            result.sha256 = QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
        post([done = std::move(done), result] { done(result); });
        return;
    }
}
