/*
 * Keeps device requests in m_pending from accept until their answer, each with a timer that
 * answers in the app's place. Every send method first calls release, which drops the entry and its
 * timer, then posts JSON or uploads a file. m_progress is separate and outlives the requests: an
 * upload writes it under the device's path, and a later progress query for that path reads it. The
 * transport must be owned by a shared_ptr, since requests refer to it weakly.
 */
#include "SDK/QoAgentTransport.h"

#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConfig.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkLog.h"

#include <QFile>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
constexpr int kDefaultAnswerWithinMs = 60000;

// One shape for errors the app sends and for a file that cannot be opened.
QJsonObject errorAnswer(qint32 code, const QString& message)
{
    QJsonObject answer;
    answer.insert(QLatin1String("type"), QStringLiteral("error"));
    answer.insert(QLatin1String("code"), code);
    answer.insert(QLatin1String("message"), message);
    return answer;
}
}

QoAgentTransport::QoAgentTransport()
    : m_network(new QNetworkAccessManager(this))
{
}

QoAgentTransport::~QoAgentTransport() = default;

// Empty functions switch the reports off; both are tested before they are called.
void QoAgentTransport::setFileReports(Completed completed, Failed failed)
{
    m_completed = std::move(completed);
    m_failed = std::move(failed);
}

QoAgentRequestPtr QoAgentTransport::accept(const std::shared_ptr<QoAgentTransport>& self, const QJsonObject& event)
{
    QoAgentRequestPtr request = QoAgentRequest::fromJson(event.value(QLatin1String("request")).toObject());
    // A second event with a pending id is refused, as inserting it would replace the first entry
    // while that one's timer still ran. Once answered, the id is accepted again.
    if (!request || self->m_pending.contains(request->requestId()))
        return nullptr;
    request->setResponder(self);
    Pending pending;
    pending.request = request;
    pending.uploadKey = event.value(QLatin1String("upload_key")).toString();
    pending.timer = new QTimer(self.get());
    pending.timer->setSingleShot(true);
    const QString id = request->requestId();
    QoAgentTransport* transport = self.get();
    // Captures the raw pointer, since a shared one would let the timer keep its own parent alive.
    // The lookup by id makes a timeout do nothing once the request has been released.
    connect(pending.timer, &QTimer::timeout, transport, [transport, id] {
        const auto it = transport->m_pending.constFind(id);
        if (it != transport->m_pending.constEnd())
            it->request->answerError(kNoAnswerCode, QStringLiteral("No answer."));
    });
    const int within = event.value(QLatin1String("answer_within_ms")).toInt(kDefaultAnswerWithinMs);
    // A missing, zero or negative limit becomes the default: 1500 stays 1500, while 0 or -5 gives
    // 60000.
    pending.timer->start(within > 0 ? within : kDefaultAnswerWithinMs);
    self->m_pending.insert(id, pending);
    return request;
}

QoAgentTransport::Pending QoAgentTransport::release(const QString& requestId)
{
    Pending pending = m_pending.take(requestId);
    // An unknown id gives an empty Pending with no timer. deleteLater is needed because the
    // timeout handler itself leads here, and a timer must not be deleted inside its own signal.
    if (pending.timer)
        pending.timer->deleteLater();
    return pending;
}

// Sent once, without a retry; with no session, or when the service refuses, the only trace is a
// log line.
void QoAgentTransport::post(const QString& requestId, const QJsonObject& answer)
{
    RiZevadoRED* session = RiZevadoRED::sharedInstance();
    if (!session || session->isCleanedUp()) {
        SdkLog::write(QStringLiteral("agent: no session to answer a device request"));
        return;
    }
    QJsonObject args;
    args.insert(QLatin1String("request_id"), requestId);
    args.insert(QLatin1String("answer"), answer);
    session->connection()->request(
        QStringLiteral("agent.answer"), args, [](const SdkReply& reply) {
            if (!reply.ok())
                SdkLog::write(QStringLiteral("agent: the service refused an answer (%1)").arg(reply.code));
        },
        this);
}

void QoAgentTransport::sendListing(const QoAgentRequest& request)
{
    release(request.requestId());
    QJsonObject answer;
    answer.insert(QLatin1String("type"), QStringLiteral("listing"));
    // Only the array is taken from listingJson, because post adds the request id beside the
    // answer.
    answer.insert(QLatin1String("entries"), request.listingJson().value(QLatin1String("entries")));
    post(request.requestId(), answer);
}

void QoAgentTransport::sendError(const QoAgentRequest& request, qint32 code, const QString& message)
{
    release(request.requestId());
    post(request.requestId(), errorAnswer(code, message));
}

void QoAgentTransport::sendUploadProgress(const QoAgentRequest& request)
{
    release(request.requestId());
    // A path with no upload on record is answered with 0 of 0 and state "none", not with an error.
    const Progress progress = m_progress.value(request.getParentPath(), {0, 0, QStringLiteral("none")});
    QJsonObject answer;
    answer.insert(QLatin1String("type"), QStringLiteral("progress"));
    answer.insert(QLatin1String("path"), request.getParentPath());
    answer.insert(QLatin1String("sent"), double(progress.sent));
    answer.insert(QLatin1String("total"), double(progress.total));
    answer.insert(QLatin1String("state"), progress.state);
    post(request.requestId(), answer);
}

void QoAgentTransport::sendFile(const QoAgentRequest& request, const QString& filePath, const QString& mimeType)
{
    // Kept for the whole call: it holds the upload key and the shared pointer that the finished
    // handler reports with.
    const Pending pending = release(request.requestId());
    const QoAgentRequestPtr ptr = pending.request;
    RiZevadoRED* session = RiZevadoRED::sharedInstance();
    if (!ptr || !session || session->isCleanedUp())
        return;
    // Opened now: the descriptor keeps these bytes even when the app removes
    // or replaces the file right after handing it over.
    auto* body = new QFile(filePath);
    if (!body->open(QIODevice::ReadOnly)) {
        delete body;
        // Both sides are told: the device by this JSON answer, the app by the failure report.
        post(request.requestId(), errorAnswer(500, QStringLiteral("The file could not be read.")));
        fail(ptr, 500, QStringLiteral("The file could not be read."));
        return;
    }
    // The type is guessed from the name alone, without reading the content: "notes.txt" gives
    // text/plain.
    const QString type = mimeType.isEmpty() ? QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension).name() : mimeType;
    const QString path = request.getParentPath();
    // Replaces what an earlier upload to the same path left. The file size serves as the total
    // until the network reports one.
    m_progress.insert(path, {0, body->size(), QStringLiteral("sending")});

    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    QNetworkRequest http(SdkConfig::httpURL(session->serviceBaseURL(),
                                            QStringLiteral("/agent/answers/") + QString::fromLatin1(QUrl::toPercentEncoding(request.requestId()))));
    http.setHeader(QNetworkRequest::ContentTypeHeader, type);
    http.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    http.setRawHeader("X-Agent-Key", pending.uploadKey.toLatin1());
    QNetworkReply* reply = m_network->post(http, body);
    // The file must stay open while it is being sent; as a child of the reply it is deleted along
    // with it.
    body->setParent(reply);
    // Signals after the end are ignored, so they cannot change a final state. Qt gives -1 for an
    // unknown total, and the test for a positive value then keeps the file size.
    connect(reply, &QNetworkReply::uploadProgress, this, [this, path](qint64 sent, qint64 total) {
        auto it = m_progress.find(path);
        if (it != m_progress.end() && it->state == QLatin1String("sending")) {
            it->sent = sent;
            if (total > 0)
                it->total = total;
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, ptr, path] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Progress& progress = m_progress[path];
        // Only 201 counts as success; any other status is a failure, even without a network error.
        if (reply->error() == QNetworkReply::NoError && status == 201) {
            // The record is final before the report runs, so a progress query answered from the
            // callback already sees "completed".
            progress.sent = progress.total;
            progress.state = QStringLiteral("completed");
            if (m_completed)
                m_completed(ptr);
            return;
        }
        progress.state = QStringLiteral("failed");
        SdkLog::write(QStringLiteral("agent: a file answer failed (%1)").arg(status));
        // Without an HTTP response the status reads as 0 and is reported as -1 with the network
        // text; a 403 is passed on as 403 with the refusal text.
        fail(ptr, status > 0 ? status : -1, status > 0 ? QStringLiteral("The service refused the file.") : QStringLiteral("Network is not available."));
    });
}

// Tells the app only; what the device hears is up to the caller.
void QoAgentTransport::fail(const QoAgentRequestPtr& request, qint32 code, const QString& message)
{
    if (m_failed)
        m_failed(request, code, message);
}
