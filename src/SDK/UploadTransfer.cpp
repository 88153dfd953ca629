/*
 * Carries one file to a board: asks the service for an upload path with upload.begin, posts the
 * file's bytes there and emits finished() with the outcome. The body goes by UploadBodySender when
 * the address is plain HTTP, otherwise by the session's network manager reading an UploadFileBody.
 * Both routes meet in answered() or end(). Once m_ended is set the transfer is over, and late
 * replies and events are ignored.
 */
#include "SDK/UploadTransfer.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConfig.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"
#include "SDK/UploadFileBody.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

UploadTransfer::UploadTransfer(RiZevadoRED* session, Spec spec, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_spec(std::move(spec))
{
}

UploadTransfer::~UploadTransfer()
{
    abort();
}

void UploadTransfer::start()
{
    const QFileInfo info(m_spec.filePath);
    if (!m_session || m_session->userState() != 2 || m_spec.boardId.isEmpty()) {
        // Failures found here are reported from the event loop, so finished() is not emitted while
        // the caller is still inside start().
        QTimer::singleShot(0, this, [this] { end(SdkError::kInvalid, SdkError::messageForCode(SdkError::kInvalid)); });
        return;
    }
    if (!info.isFile() || !info.isReadable()) {
        QTimer::singleShot(0, this, [this] { end(SdkError::kNotFound, SdkError::messageForCode(SdkError::kNotFound)); });
        return;
    }
    // Measured once: the service is told this size, and both routes refuse a file that has another
    // size when they open it.
    m_size = info.size();
    QJsonObject args;
    args.insert(QLatin1String("board_id"), m_spec.boardId);
    args.insert(QLatin1String("kind"), m_spec.kind);
    args.insert(QLatin1String("name"), m_spec.name.isEmpty() ? info.fileName() : m_spec.name);
    args.insert(QLatin1String("comment"), m_spec.comment);
    args.insert(QLatin1String("size"), double(m_size));
    args.insert(QLatin1String("width"), double(m_spec.width));
    args.insert(QLatin1String("height"), double(m_spec.height));
    args.insert(QLatin1String("media_length"), double(m_spec.mediaLength));
    m_session->connection()->request(
        QStringLiteral("upload.begin"), args, [this](const SdkReply& reply) {
            if (m_ended)
                return;
            if (!reply.ok())
                return end(reply.code, reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message);
            const QString path = reply.result.value(QLatin1String("path")).toString();
            // A missing field reads as an empty string and fails here too.
            if (!path.startsWith(QLatin1Char('/')))
                return end(SdkError::kServiceError, SdkError::messageForCode(SdkError::kServiceError));
            // Without a ticket there is nothing to match events by, so the only progress is the
            // full size reported in answered().
            m_ticket = reply.result.value(QLatin1String("ticket")).toString();
            // Progress is what the service says it has stored, not what the socket took.
            if (!m_ticket.isEmpty() && m_session)
                m_session->connection()->subscribe(QStringLiteral("upload.progress"), this, [this](const QJsonObject& e) {
                    if (m_ended || e.value(QLatin1String("ticket")).toString() != m_ticket)
                        return;
                    // The whole is reported with the service's answer only.
                    report(std::min(qint64(e.value(QLatin1String("received")).toDouble()), m_size - 1));
                });
            // Comes after subscribing, so that the first progress events find a listener.
            send(path);
        },
        this);
}

void UploadTransfer::send(const QString& path)
{
    if (!m_session)
        return end(SdkError::kNotConnected, SdkError::messageForCode(SdkError::kNotConnected));
    const QUrl url = SdkConfig::httpURL(m_session->serviceBaseURL(), path);
    if (UploadBodySender::canSend(url)) {
        // Large blocks straight to the socket from a thread of its own.
        auto* sender = new UploadBodySender(url, m_spec.filePath, m_size, this);
        m_sender = sender;
        connect(sender, &UploadBodySender::bodySent, this, [this] {
            if (!m_ended)
                SdkLog::write(QStringLiteral("upload: every byte is sent, the answer awaited"));
        });
        connect(sender, &UploadBodySender::finished, this, &UploadTransfer::onBodyFinished);
        sender->start();
        return;
    }
    auto* file = new UploadFileBody(m_spec.filePath, this);
    if (!file->open(QIODevice::ReadOnly) || file->size() != m_size) {
        delete file;
        return end(SdkError::kNotFound, SdkError::messageForCode(SdkError::kNotFound));
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, m_size);
    // Read from disk block by block as the socket takes it; never whole.
    m_reply = m_session->network()->post(request, file);
    // The reply may read the file until it is gone itself, aborted or not.
    file->setParent(m_reply);
    // Queued: the body tells from inside the reply's own read.
    connect(file, &UploadFileBody::changed, this, &UploadTransfer::onBodyChanged, Qt::QueuedConnection);
    connect(m_reply, &QNetworkReply::finished, this, &UploadTransfer::onReplyFinished);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // From here on only the answer is missing: a run that ends now may
        // still have every byte land.
        if (total > 0 && sent == total && !m_ended)
            SdkLog::write(QStringLiteral("upload: every byte is sent, the answer awaited"));
    });
}

void UploadTransfer::onBodyChanged()
{
    if (m_ended)
        return;
    SdkLog::write(QStringLiteral("upload: the file changed while it was sent"));
    // On the sender's route nothing is left to drop, as onBodyFinished() has let go of it. On the
    // other, the reply is disconnected before its abort, which would otherwise end the transfer as
    // a lost connection.
    dropReply();
    // The body stopped short, so the service keeps none of it.
    end(SdkError::kInvalid, QStringLiteral("The file changed while it was sent."));
}

void UploadTransfer::report(qint64 sent)
{
    // Progress only grows. For a size of 1000, events of 400, 300 and 1000 emit 400 and 999, as
    // start() holds them to the size minus one, and answered() then emits 1000. An empty file
    // emits none.
    if (sent <= m_reported || sent <= 0 || sent > m_size)
        return;
    m_reported = sent;
    emit progress(sent, m_size);
}

void UploadTransfer::onReplyFinished()
{
    // Let go of before end(), whose listeners may call abort(). The deletion is put off because
    // the reply is still emitting.
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    // Qt numbers network and proxy errors below ContentAccessDenied, and those made from an HTTP
    // status from there on. A 404 therefore goes on to answered() with its body, while a refused
    // connection ends as kNotConnected.
    const bool transport = reply->error() > QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    if (transport || !status.isValid()) {
        SdkLog::write(QStringLiteral("upload failed on the way (%1)").arg(int(reply->error())));
        return end(SdkError::kNotConnected, SdkError::messageForCode(SdkError::kNotConnected));
    }
    answered(status.toInt(), body);
}

void UploadTransfer::onBodyFinished(UploadBodySender::Outcome outcome, int status, const QByteArray& body)
{
    if (m_sender) {
        m_sender->deleteLater();
        m_sender = nullptr;
    }
    switch (outcome) {
    case UploadBodySender::Outcome::NoFile:
        return end(SdkError::kNotFound, SdkError::messageForCode(SdkError::kNotFound));
    case UploadBodySender::Outcome::FileChanged:
        return onBodyChanged();
    case UploadBodySender::Outcome::NotSent:
        SdkLog::write(QStringLiteral("upload failed on the way"));
        return end(SdkError::kNotConnected, SdkError::messageForCode(SdkError::kNotConnected));
    case UploadBodySender::Outcome::Answered:
        return answered(status, QJsonDocument::fromJson(body).object());
    }
}

void UploadTransfer::answered(int code, const QJsonObject& body)
{
    if (code < 200 || code > 299) {
        const QString message = body.value(QLatin1String("message")).toString();
        const QString fixed = SdkError::messageForCode(code);
        // The HTTP status itself becomes the result code. The text is the SDK's own for that code,
        // or else the service's message, or else the general service error.
        return end(code, !fixed.isEmpty() ? fixed : !message.isEmpty() ? message
                                                                       : SdkError::messageForCode(SdkError::kServiceError));
    }
    // The service has it all: the last progress says so before the outcome.
    report(m_size);
    // A body that is not JSON or has no page gives an empty object here, and the upload still ends
    // with code 0.
    const QJsonObject page = body.value(QLatin1String("page")).toObject();
    end(0, QString(), m_session ? m_session->ownPicturesOnly(page) : QJsonObject());
}

void UploadTransfer::end(qint32 code, const QString& message, const QJsonObject& page)
{
    if (m_ended)
        return;
    // Set before the signal, so a listener that calls back into the transfer cannot cause a second
    // finished().
    m_ended = true;
    emit finished(code, message, page);
}

void UploadTransfer::abort()
{
    // Set first, so a failure start() has already queued finds the transfer ended and emits
    // nothing.
    m_ended = true;
    dropReply();
}

void UploadTransfer::dropReply()
{
    if (UploadBodySender* sender = m_sender) {
        m_sender = nullptr;
        sender->disconnect(this);
        // Waits until the sender's thread has ended, so it no longer reads the file afterwards.
        sender->abort();
        sender->deleteLater();
    }
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        // QNetworkReply::abort() emits finished() at once, which would run onReplyFinished() from
        // in here if it were still connected.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}
