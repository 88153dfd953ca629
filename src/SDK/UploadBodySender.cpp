/*
 * Posts one file over a plain TCP socket from a worker thread, while the owning thread starts it,
 * aborts it and receives the signals. run() opens the file, connects, writes the head and the
 * blocks, reads the answer and gives the outcome to report(), which queues it back to the owning
 * thread. The two threads share m_stopped, an atomic, and m_socket, which m_lock guards.
 */
#include "SDK/UploadBodySender.h"

#include "SDK/UploadFileBody.h"

#include <QMetaObject>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr qint64 kMaxAnswer = 1024 * 1024;
constexpr int kStopCheckMs = 100;
}

UploadBodySender::UploadBodySender(QUrl url, QString filePath, qint64 size, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_filePath(std::move(filePath))
    , m_size(size)
{
}

UploadBodySender::~UploadBodySender()
{
    abort();
}

bool UploadBodySender::canSend(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty();
}

void UploadBodySender::start()
{
    // One object makes one run: a second start() does nothing, nor does a start() after abort().
    if (m_thread.isStarted() || m_stopped)
        return;
    m_thread.start([this] { run(); });
}

void UploadBodySender::abort()
{
    // Set before the lock is taken: run() publishes its socket under the lock and then looks at
    // the flag, so either the shutdown here finds the socket or run() sees the stop.
    m_stopped = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Wakes the thread out of any send or receive.
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    m_thread.join();
}

void UploadBodySender::report(Outcome outcome, int status, const QByteArray& body)
{
    QMetaObject::invokeMethod(
        this, [this, outcome, status, body] {
            // Looked at on the owning thread, so an outcome already queued when abort() runs there
            // stays unheard.
            if (!m_stopped)
                emit finished(outcome, status, body);
        },
        Qt::QueuedConnection);
}

bool UploadBodySender::connectTo(int socket, const sockaddr* address, socklen_t length)
{
    // Not blocking while it connects: a shutdown does not wake a connect,
    // and abort() must not wait for an unreachable host's time-out.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    if (::connect(socket, address, length) != 0) {
        if (errno != EINPROGRESS)
            return false;
        pollfd waiting{socket, POLLOUT, 0};
        int ready = 0;
        // The wait goes in slices of 100 ms, so a stop is noticed about that much later at most.
        while (!m_stopped && (ready = ::poll(&waiting, 1, kStopCheckMs)) == 0) {
        }
        int error = 0;
        socklen_t size = sizeof error;
        // Writable only means the attempt is over; SO_ERROR tells whether it succeeded.
        if (m_stopped || ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return false;
    }
    // Back to blocking: writeAll() and readAnswer() take any error but EINTR for the end of the
    // connection.
    return ::fcntl(socket, F_SETFL, flags) == 0;
}

bool UploadBodySender::writeAll(int socket, const char* data, qint64 size)
{
    while (size > 0) {
        // With MSG_NOSIGNAL a closed peer gives an error, not a SIGPIPE. A send may take only
        // part, so the loop goes on from there.
        const ssize_t n = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || m_stopped)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

UploadBodySender::Outcome UploadBodySender::readAnswer(int socket, int* status, QByteArray* body)
{
    QByteArray answer;
    qint64 headerEnd = -1;
    qint64 length = -1;
    char buffer[16384];
    while (!m_stopped && answer.size() < kMaxAnswer) {
        // With "HTTP/1.1 200 OK", "Content-Length: 2" and the body "{}", the header ends at 38, so
        // 40 bytes are enough. Without a length the loop reads until the service closes.
        if (headerEnd >= 0 && length >= 0 && answer.size() - headerEnd >= length)
            break;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, n);
        if (headerEnd < 0) {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            headerEnd = end + 4;
            for (const QByteArray& line : answer.left(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                // Trimming drops the carriage return that splitting at the newline leaves; HTTP
                // ignores the case of header names, hence the lower case.
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
        }
    }
    // "HTTP/1.1 201 Created": the code is the second word.
    const QList<QByteArray> first = answer.left(answer.indexOf("\r\n")).split(' ');
    bool ok = false;
    const int code = first.size() >= 2 && first.first().startsWith("HTTP/") ? first.at(1).toInt(&ok) : 0;
    if (m_stopped || headerEnd < 0 || !ok)
        return Outcome::NotSent;
    *status = code;
    *body = length >= 0 ? answer.mid(headerEnd, length) : answer.mid(headerEnd);
    return Outcome::Answered;
}

void UploadBodySender::run()
{
    UploadFileBody file(m_filePath);
    // The size must be the one given at construction, since the Content-Length below promises that
    // many bytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() != m_size)
        return report(Outcome::NoFile);

    const QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
    const QByteArray port = QByteArray::number(m_url.port(80));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
        return report(Outcome::NotSent);
    int socket = -1;
    for (addrinfo* a = found; a && socket < 0 && !m_stopped; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_socket = s;
        }
        if (!m_stopped && connectTo(s, a->ai_addr, a->ai_addrlen)) {
            socket = s;
            break;
        }
        // Cleared and closed under one lock: the system may hand the number out again, and abort()
        // must not shut down a descriptor that is no longer this one.
        std::lock_guard<std::mutex> guard(m_lock);
        m_socket = -1;
        ::close(s);
    }
    ::freeaddrinfo(found);
    if (socket < 0)
        return report(Outcome::NotSent);

    QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" gives
    // "[::1]:80".
    const QByteArray hostHeader = (host.contains(':') ? '[' + host + ']' : host) + ':' + port;
    const QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + hostHeader
        + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(m_size)
        + "\r\nConnection: close\r\n\r\n";

    Outcome outcome = Outcome::NotSent;
    int status = 0;
    QByteArray answer;
    bool sent = writeAll(socket, head.constData(), head.size());
    QByteArray block(UploadFileBody::kBlock, Qt::Uninitialized);
    while (sent && !file.atEnd()) {
        const qint64 n = file.read(block.data(), block.size());
        // The body stops short: the service keeps nothing of it.
        if (n <= 0) {
            outcome = Outcome::FileChanged;
            sent = false;
            break;
        }
        sent = writeAll(socket, block.constData(), n);
    }
    if (sent)
        QMetaObject::invokeMethod(
            this, [this] { if (!m_stopped) emit bodySent(); }, Qt::QueuedConnection);
    // After a short body the service may still be waiting for the promised bytes, so no answer is
    // awaited; closing the socket ends the request.
    if (outcome != Outcome::FileChanged) {
        // A service that answers before taking the whole body is heard all the same.
        outcome = readAnswer(socket, &status, &answer);
        // A refusal such as 413 counts even when the body was cut off, but a success for a body
        // not wholly sent does not.
        if (outcome == Outcome::Answered && !sent && status >= 200 && status < 300)
            outcome = Outcome::NotSent;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_socket = -1;
        ::close(socket);
    }
    report(outcome, status, answer);
}
