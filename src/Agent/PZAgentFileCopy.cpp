/*
 * Runs one file copy on a thread-pool thread and passes its result on through a QFutureWatcher as
 * the finished signal. The worker captures the descriptor, the path and a shared cancel flag by
 * value, not the object. The source descriptor is closed by the worker once start() has run,
 * otherwise by the destructor.
 */
#include "Agent/PZAgentFileCopy.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr size_t kChunk = 1 << 20;

// write() may take fewer bytes than offered, so the loop goes on with the rest.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
}

PZAgentFileCopy::PZAgentFileCopy(int sourceDescriptor, const QString& destination, QObject* parent)
    : QObject(parent)
    , m_source(sourceDescriptor)
    , m_destination(destination)
{
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, [this] { emit finished(m_watcher.result()); });
}

PZAgentFileCopy::~PZAgentFileCopy()
{
    if (!m_started) {
        ::close(m_source);
        return;
    }
    // The flag comes first so that the worker stops at its next chunk, then the signal is cut,
    // then the wait lets the worker remove its partial file.
    m_cancelled->store(true);
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

void PZAgentFileCopy::start()
{
    if (m_started)
        return;
    m_started = true;
    const int source = m_source;
    const QString destination = m_destination;
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    m_watcher.setFuture(QtConcurrent::run([source, destination, cancelled] {
        const bool ok = copy(source, destination, *cancelled);
        ::close(source);
        return ok;
    }));
}

bool PZAgentFileCopy::copy(int source, const QString& destination, const std::atomic<bool>& cancelled)
{
    const QByteArray path = QFile::encodeName(destination);
    // O_EXCL makes an existing destination fail here, before the unlink below could remove it.
    const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0)
        return false;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    bool ok = ::lseek(source, 0, SEEK_SET) == 0;
    while (ok && !cancelled.load()) {
        const ssize_t n = ::read(source, buffer.get(), kChunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = writeAll(out, buffer.get(), n);
    }
    ok = ok && !cancelled.load();
    // close() can report a late write error, so it counts as a failed copy.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(path.constData());
    return ok;
}
