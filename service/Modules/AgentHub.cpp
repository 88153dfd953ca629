/*
 * Carries requests to a user's online agent and keeps each one until newer ones push it out.
 * send() stores a pending request, starts its deadline and posts an event on the agent's session.
 * The answer comes back through answer(), or as a file through beginFile() and then finishFile()
 * or failFile(). Those answers and the deadline all end in settle(), which records the answer and
 * tells the calls parked by reportWhenAnswered(). m_requests finds a request by id, while m_order
 * holds the order in which purgeOld() drops them.
 */
#include "service/Modules/AgentHub.h"

#include "service/Wire/ClientSession.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"
#include "service/Wire/WireMessage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
// Old requests and their stored files go once this many are newer.
constexpr int kKeptRequests = 64;
// Beyond what the agent is given, before the service gives up for it.
constexpr int kGraceMs = 10000;
constexpr qint32 kNoAnswer = 504;

// `bytes` must be a multiple of 4, because the generator fills whole 32-bit words: 16 bytes are 4
// words and give 32 hex digits. A remainder would stay uninitialized.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / int(sizeof(quint32)));
    return QString::fromLatin1(raw.toHex());
}

QByteArray digest(const QByteArray& key)
{
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

// Collects the differing bits of every byte pair instead of stopping at the first mismatch, so the
// time taken does not tell how much of a digest matched.
bool sameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
}

// `folder` must belong to the hub alone, since everything in it is deleted at start; it is then
// made anew and opened to the owner only.
AgentHub::AgentHub(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{
    // Answers of an earlier run have no request left to belong to.
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

AgentHub::~AgentHub() = default;

// A later start for the same user and unique id replaces the earlier session. The QPointer turns
// null when the session is destroyed, so an entry may outlive its session.
void AgentHub::setOnline(const QString& userId, const QString& uniqueId, ClientSession* session)
{
    m_online.insert(key(userId, uniqueId), session);
}

void AgentHub::setOffline(const QString& userId, const QString& uniqueId)
{
    m_online.remove(key(userId, uniqueId));
}

ClientSession* AgentHub::onlineSession(const QString& userId, const QString& uniqueId) const
{
    ClientSession* s = m_online.value(key(userId, uniqueId)).data();
    if (!s || !s->isSignedIn() || s->userId() != userId)
        return nullptr;
    return s;
}

// The shape send() gives an id: R and the 32 hex digits of 16 random bytes.
bool AgentHub::validRequestId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^R[0-9a-f]{32}$"));
    return pattern.match(id).hasMatch();
}

// send() passes the kind on unchecked, so its caller has to ask here first.
bool AgentHub::validKind(const QString& kind)
{
    static const QStringList kinds = {QStringLiteral("list_folder"), QStringLiteral("preview_file"), QStringLiteral("upload_resource"),
                                      QStringLiteral("query_upload_progress"), QStringLiteral("download_file")};
    return kinds.contains(kind);
}

QString AgentHub::send(const QString& userId, const QString& uniqueId, const Query& query)
{
    ClientSession* session = onlineSession(userId, uniqueId);
    if (!session)
        return QString();
    auto request = std::make_shared<DeviceRequest>();
    request->requestId = QStringLiteral("R") + randomHex(16);
    request->userId = userId;
    request->uniqueId = uniqueId;
    const QString uploadKey = randomHex(32);
    // Only the digest stays here. The key itself leaves in the event below, and beginFile() hashes
    // what the uploader presents.
    request->keyDigest = digest(uploadKey.toLatin1());
    request->timeout = std::make_unique<QTimer>();
    request->timeout->setSingleShot(true);
    const QString id = request->requestId;
    // Captures the id and looks the request up again when the time is up. The Pending check leaves
    // alone a request whose file is arriving.
    connect(request->timeout.get(), &QTimer::timeout, this, [this, id] {
        const auto it = m_requests.constFind(id);
        if (it == m_requests.constEnd() || (*it)->state != DeviceRequest::State::Pending)
            return;
        QJsonObject answer;
        answer.insert(QLatin1String("type"), QStringLiteral("error"));
        answer.insert(QLatin1String("code"), kNoAnswer);
        answer.insert(QLatin1String("message"), QStringLiteral("The agent did not answer."));
        settle(**it, answer);
    });
    // With the default of 60000 ms the service gives up after 70000 ms, which leaves room for an
    // answer given right at the agent's limit.
    request->timeout->start(query.answerWithinMs + kGraceMs);
    // Stored before the event goes out, so an answer finds the request however soon it comes.
    m_requests.insert(id, request);
    m_order.append(id);
    purgeOld();

    QJsonObject body;
    body.insert(QLatin1String("request_id"), id);
    body.insert(QLatin1String("kind"), query.kind);
    body.insert(QLatin1String("parent_path"), query.parentPath);
    body.insert(QLatin1String("width"), double(query.width));
    body.insert(QLatin1String("height"), double(query.height));
    QJsonObject event;
    event.insert(QLatin1String("unique_id"), uniqueId);
    event.insert(QLatin1String("request"), body);
    event.insert(QLatin1String("upload_key"), uploadKey);
    event.insert(QLatin1String("answer_within_ms"), query.answerWithinMs);
    session->send(WireMessage::event(QStringLiteral("agent.request"), event));
    return id;
}

qint32 AgentHub::answer(const ClientSession* from, const QString& requestId, const QJsonObject& answer)
{
    const auto it = m_requests.constFind(requestId);
    // Only the request's own user answers it, and only once.
    if (it == m_requests.constEnd() || !from || from->userId() != (*it)->userId)
        return ServiceError::kNotFound;
    // A request whose file is still arriving counts as taken too, so a plain answer cannot
    // overtake the file.
    if ((*it)->state != DeviceRequest::State::Pending)
        return ServiceError::kConflict;
    settle(**it, answer);
    return 0;
}

// The key is compared before the state, so a caller with the wrong key does not learn how far the
// request is. Success moves it to Receiving, which refuses a second upload, and stops the
// deadline, as a large body may take longer than the agent had to answer.
qint32 AgentHub::beginFile(const QString& requestId, const QByteArray& key)
{
    const auto it = m_requests.constFind(requestId);
    if (it == m_requests.constEnd())
        return ServiceError::kNotFound;
    if (!sameDigest(digest(key), (*it)->keyDigest))
        return ServiceError::kForbidden;
    if ((*it)->state != DeviceRequest::State::Pending)
        return ServiceError::kConflict;
    (*it)->state = DeviceRequest::State::Receiving;
    (*it)->timeout->stop();
    return 0;
}

QString AgentHub::filePathFor(const QString& requestId) const
{
    // The id was checked against the pattern and names a request we made.
    return QDir(m_folder).filePath(requestId);
}

// The answer carries no path, since filePathFor() derives it from the id. A double holds whole
// numbers exactly up to 2^53, far above the 8 GiB (2^33) limit.
void AgentHub::finishFile(const QString& requestId, qint64 size, const QString& md5, const QString& mimeType)
{
    const auto it = m_requests.constFind(requestId);
    if (it == m_requests.constEnd())
        return;
    QJsonObject answer;
    answer.insert(QLatin1String("type"), QStringLiteral("file"));
    answer.insert(QLatin1String("size"), double(size));
    answer.insert(QLatin1String("md5"), md5);
    answer.insert(QLatin1String("mime"), mimeType);
    (*it)->state = DeviceRequest::State::Pending;
    settle(**it, answer);
}

void AgentHub::failFile(const QString& requestId)
{
    const auto it = m_requests.constFind(requestId);
    if (it == m_requests.constEnd())
        return;
    // Removed before settling, so the partial file is dealt with by the time waiting calls hear of
    // the error.
    QFile::remove(filePathFor(requestId));
    QJsonObject answer;
    answer.insert(QLatin1String("type"), QStringLiteral("error"));
    answer.insert(QLatin1String("code"), ServiceError::kServiceError);
    answer.insert(QLatin1String("message"), QStringLiteral("The file answer was cut off."));
    (*it)->state = DeviceRequest::State::Pending;
    settle(**it, answer);
}

void AgentHub::reportWhenAnswered(const QString& requestId, const OpCall& call, int waitMs)
{
    const auto it = m_requests.constFind(requestId);
    if (it == m_requests.constEnd())
        return call.fail(ServiceError::kNotFound);
    const std::shared_ptr<DeviceRequest> request = *it;
    if (request->state == DeviceRequest::State::Answered || waitMs <= 0)
        return call.answer(report(*request));
    request->waiters.append(call);
    // The weak pointer lets purgeOld() drop the request while this timer runs. If the request is
    // still open when the time is up, the call gets its current state, pending or receiving.
    std::weak_ptr<DeviceRequest> weak = request;
    QTimer::singleShot(waitMs, this, [weak, call] {
        // Answering twice is a no-op, so a settled request has already told it.
        if (const auto r = weak.lock())
            call.answer(report(*r));
        else
            call.fail(ServiceError::kNotFound);
    });
}

void AgentHub::settle(DeviceRequest& request, const QJsonObject& answer)
{
    if (request.state == DeviceRequest::State::Answered)
        return;
    request.state = DeviceRequest::State::Answered;
    request.answer = answer;
    request.timeout->stop();
    const QJsonObject result = report(request);
    // The list is emptied before any call is told, so nothing those calls set off can change the
    // list being walked.
    const QList<OpCall> waiters = std::exchange(request.waiters, {});
    for (const OpCall& call : waiters)
        call.answer(result);
}

QJsonObject AgentHub::report(const DeviceRequest& request)
{
    QJsonObject result;
    result.insert(QLatin1String("request_id"), request.requestId);
    switch (request.state) {
    case DeviceRequest::State::Pending:
        result.insert(QLatin1String("state"), QStringLiteral("pending"));
        break;
    case DeviceRequest::State::Receiving:
        result.insert(QLatin1String("state"), QStringLiteral("receiving"));
        break;
    case DeviceRequest::State::Answered:
        result.insert(QLatin1String("state"), QStringLiteral("answered"));
        result.insert(QLatin1String("answer"), request.answer);
        break;
    }
    return result;
}

void AgentHub::purgeOld()
{
    // The 65th request pushes out the first. Erasing a pending one destroys its deadline timer
    // too, and its waiting calls hear from their own wait timers.
    while (m_order.size() > kKeptRequests) {
        const QString id = m_order.takeFirst();
        const auto it = m_requests.find(id);
        if (it == m_requests.end())
            continue;
        // A body still arriving keeps its request until it ends.
        if ((*it)->state == DeviceRequest::State::Receiving) {
            // The loop must end here: if every request were receiving, going on would rotate the
            // list forever. It may stay above the limit until a later send().
            m_order.append(id);
            break;
        }
        QFile::remove(filePathFor(id));
        m_requests.erase(it);
    }
}
