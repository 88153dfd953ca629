/*
 * Runs one GET at a time and turns its end into a delegate call. start() resets the per-download
 * flags and wires the reply's signals; onReadyRead() then moves bytes into m_file or m_body, and
 * onFinished() picks the outcome. A limit that is hit, whether time, size or disk, sets its flag
 * and aborts the reply, so those ends also run through onFinished(). Delegate calls go through
 * post(), which ties them to m_generation; stop() raises that number and thereby silences what is
 * still queued.
 */
#include "SDK/HttpConnection.h"

#include "SDK/SdkLog.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <limits>

namespace {
// Fits a 64-bit byte count into the delegate's 32-bit one: negative becomes -1, and 3221225472 (3
// GiB) becomes 2147483647.
qint32 clamped(qint64 bytes)
{
    if (bytes < 0)
        return -1;
    return bytes > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(bytes);
}

// Failures of the transport itself, as opposed to an exchange that ended with a status.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // The range takes in connection and proxy errors. A 404 is reported as ContentNotFoundError,
    // which lies above it, so it still counts as an answer with a status.
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}
}

HttpConnection::HttpConnection(HttpConnectionDelegate* delegate, const QString& tag, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_tag(tag)
{
    // A delegate that is also a QObject is watched through a QPointer. For any other delegate
    // there is no such watch, so it must outlive the connection or cancel() it first.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsQObject = m_delegateObject != nullptr;
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        // Set before abort(), because abort() makes the reply emit finished() and onFinished()
        // reads the flag to report a timeout instead of a cancelled operation.
        m_timedOut = true;
        m_reply->abort();
    });
}

HttpConnection::~HttpConnection()
{
    stop();
}

qint32 HttpConnection::downloadFile(const QUrl& url, const QString& path)
{
    return start(url, path, true);
}

qint32 HttpConnection::downloadData(const QUrl& url)
{
    return start(url, QString(), false);
}

qint32 HttpConnection::start(const QUrl& url, const QString& path, bool toFile)
{
    if (m_reply)
        return 400;
    // An address without a scheme, such as "pictures/a.png", is relative and refused here. The
    // error is queued, so the caller sees the 400 before onError.
    if (!url.isValid() || url.isRelative() || (toFile && path.isEmpty())) {
        fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("nothing to download"));
        return 400;
    }
    m_toFile = toFile;
    // The connection can be used again after an outcome, so nothing of the previous download may
    // remain.
    m_timedOut = m_tooLarge = m_writeFailed = false;
    m_body.clear();
    if (toFile) {
        // Written beside the target and moved over it at the end, so the path
        // never holds half a file.
        m_file = std::make_unique<QSaveFile>(path);
        // An unwritable target returns 0 like a started download; the failure arrives only through
        // onError.
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_file.reset();
            fail(QNetworkReply::UnknownContentError, QStringLiteral("cannot write %1").arg(QFileInfo(path).fileName()));
            return 0;
        }
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpConnection::onFinished);
    // Headers count as a sign of life too and restart the stall timer, as do body data and
    // progress.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { m_stall.start(m_stallTimeoutMs); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_stall.start(m_stallTimeoutMs);
        // Nothing received and no known total is no progress worth passing on. With 0 of 500 bytes
        // the call is made; with an unknown total the delegate gets -1.
        if (received <= 0 && total <= 0)
            return;
        const qint32 done = clamped(received);
        const qint32 all = total > 0 ? clamped(total) : -1;
        post([this, done, all](HttpConnectionDelegate* d) { d->onProgress(this, m_tag, done, all); });
    });
    m_stall.start(m_stallTimeoutMs);
    return 0;
}

void HttpConnection::onReadyRead()
{
    if (!m_reply)
        return;
    m_stall.start(m_stallTimeoutMs);
    const QByteArray piece = m_reply->readAll();
    if (m_toFile) {
        // A short write means the disk refused part of the piece. The flag keeps abort() from
        // being called twice and makes onFinished() drop the file.
        if (m_file && m_file->write(piece) != piece.size() && !m_writeFailed) {
            m_writeFailed = true;
            m_reply->abort();
        }
        return;
    }
    // Checked before appending, so the piece that would cross the limit is not added.
    if (m_body.size() + piece.size() > kMaxBodyInMemory) {
        m_tooLarge = true;
        m_reply->abort();
        return;
    }
    m_body += piece;
}

void HttpConnection::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_stall.stop();
    // Cleared before anything else happens, so isRunning() is false by the time the delegate hears
    // of the outcome and it may start the next download from there. The local pointer stays valid,
    // as deleteLater() waits for the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    // Bytes may still be unread when finished() comes. An aborted reply is closed and yields none.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!m_toFile && !m_tooLarge)
        m_body += rest;
    else if (m_file && !m_writeFailed && m_file->write(rest) != rest.size())
        m_writeFailed = true;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    auto discard = [this] {
        if (m_file)
            m_file->cancelWriting();
        m_file.reset();
    };
    // Our own reasons are tested before the reply's error: after abort() that error only says the
    // operation was cancelled, which would hide the real cause.
    if (m_timedOut) {
        discard();
        return fail(QNetworkReply::TimeoutError, QStringLiteral("no data for %1 ms").arg(m_stallTimeoutMs));
    }
    if (m_tooLarge) {
        discard();
        return fail(QNetworkReply::UnknownContentError, QStringLiteral("the answer is too large"));
    }
    if (m_writeFailed) {
        discard();
        return fail(QNetworkReply::UnknownContentError, QStringLiteral("cannot write the file"));
    }
    // A transport error wins over a status: a connection lost halfway through a 200 body is a
    // failure, not a short file. A reply without any HTTP status fails as well, even if it reports
    // no error.
    if (isTransportError(error) || !status.isValid()) {
        discard();
        return fail(error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error, reply->errorString());
    }
    const qint32 code = status.toInt();
    if (m_toFile) {
        // Commits whatever the status is, so the body of a 404 also lands at the path; the
        // delegate has to look at the code.
        const bool committed = m_file && m_file->commit();
        m_file.reset();
        if (!committed)
            return fail(QNetworkReply::UnknownContentError, QStringLiteral("cannot write the file"));
        post([this, code](HttpConnectionDelegate* d) { d->onReadyWithTagWithStatusCode(this, m_tag, code); });
        return;
    }
    // Drops parameters: "text/html; charset=utf-8" becomes "text/html".
    const QString mime = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed();
    post([this, code, mime, body = std::exchange(m_body, {})](HttpConnectionDelegate* d) {
        d->onReadyWithTagWithStatusCodeWithMimeTypeWithResponseBody(this, m_tag, code, mime, body);
    });
}

void HttpConnection::cancel()
{
    stop();
}

void HttpConnection::stop()
{
    // Outdates the calls already queued by post().
    ++m_generation;
    m_stall.stop();
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // Disconnected before abort(), otherwise the finished() it emits would run onFinished()
        // and report an error for a silent stop.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
    m_body.clear();
}

void HttpConnection::fail(qint32 code, const QString& description)
{
    SdkLog::write(QStringLiteral("download failed (%1)").arg(code));
    HttpError error{code, description, description};
    post([this, error](HttpConnectionDelegate* d) { d->onError(this, m_tag, error); });
}

void HttpConnection::post(std::function<void(HttpConnectionDelegate*)> call)
{
    // The number is taken when queuing and compared when running, so a cancel() in between drops
    // the call.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation, call = std::move(call)] {
            if (generation != m_generation || !m_delegate || (m_delegateIsQObject && !m_delegateObject))
                return;
            // Last statement: the delegate may delete this connection inside.
            call(m_delegate);
        },
        Qt::QueuedConnection);
}
