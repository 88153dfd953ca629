/*
 * Serves the agent operations: it checks the arguments of a call, writes lasting data such as
 * name, passcode and OS type to the store, and leaves live sessions and requests to the hub. An
 * agent registers first and then starts, which ties its current session to its unique id so that
 * requests can reach it. Small answers come back through agent.answer. Files come as a POST, for
 * which FileAnswerRoute claims the request from the hub and FileAnswerUpload writes the body to
 * disk. With test control on, driver operations play the device that sends requests and reads the
 * answers.
 */
#include "service/Modules/AgentModule.h"

#include "service/Modules/AgentHub.h"
#include "service/Stores/AgentStore.h"
#include "service/Stores/AccountStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace {
constexpr qsizetype kMaxName = 200;
constexpr qsizetype kMaxPasscode = 128;
constexpr qsizetype kMaxPath = 4096;
// Caps how long driver.agentAnswer may leave a call parked in the hub: two minutes.
constexpr int kMaxWaitMs = 120000;
const QLatin1String kAnswerPrefix("/agent/answers/");

// Fails the call itself when the id is missing or malformed, so a caller that gets nothing back
// just returns. driverUser() and numberOf() work the same way.
std::optional<QString> uniqueIdOf(const OpCall& call)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    const QJsonValue v = call.args().value(QLatin1String("unique_id"));
    if (!v.isString() || !pattern.match(v.toString()).hasMatch()) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    return v.toString();
}

// A whole number argument within [lo, hi]; `fallback` when absent.
// The driver gives a user by id or e-mail; 404 when there is none.
std::optional<QString> driverUser(const OpCall& call)
{
    const auto given = call.requireString("user_id", 320);
    if (!given)
        return std::nullopt;
    const std::optional<Account> account = call.core().accounts().byIdOrEmail(*given);
    if (!account) {
        call.fail(ServiceError::kNotFound);
        return std::nullopt;
    }
    // The account's id even when an e-mail was given, because the store and the hub are asked by
    // user id.
    return account->id;
}

std::optional<qint64> numberOf(const OpCall& call, const char* key, qint64 lo, qint64 hi, qint64 fallback)
{
    const QJsonValue v = call.args().value(QLatin1String(key));
    // Absent and null both give the fallback, which is not checked against the range.
    if (v.isUndefined() || v.isNull())
        return fallback;
    // toInteger() gives 0 for a number that is not whole, so 2.5 is compared with 0 and refused,
    // while 3.0 passes as 3.
    if (!v.isDouble() || v.toDouble() != double(v.toInteger()) || v.toInteger() < lo || v.toInteger() > hi) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    return v.toInteger();
}

// The device-visible form of the agent's answer; empty when it is malformed.
std::optional<QJsonObject> checkedAnswer(const QJsonObject& answer)
{
    const QString type = answer.value(QLatin1String("type")).toString();
    if (type == QLatin1String("listing"))
        return answer.value(QLatin1String("entries")).isArray() ? std::optional(answer) : std::nullopt;
    if (type == QLatin1String("error"))
        return answer.value(QLatin1String("code")).isDouble() ? std::optional(answer) : std::nullopt;
    if (type == QLatin1String("progress"))
        return answer;
    // The type "file" is refused here as well: the hub makes that answer itself in finishFile(),
    // after a body has arrived. A call without an answer object also ends here, with an empty
    // type.
    return std::nullopt;
}

// A MIME type as the agent named it, or the generic one when it named none
// or something that is not one.
QString mimeTypeOf(const QByteArray& header)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9!#$&^_.+-]{0,63}/[a-z0-9][a-z0-9!#$&^_.+-]{0,63}$"));
    // Parameters are cut off before the match: "Text/HTML; charset=utf-8" becomes "text/html". An
    // empty header fails the pattern and gets the generic type.
    const qsizetype end = header.indexOf(';');
    const QString type = QString::fromLatin1(end < 0 ? header : header.left(end)).trimmed().toLower();
    return pattern.match(type).hasMatch() ? type : QStringLiteral("application/octet-stream");
}

// Writes one posted body into the request's file while counting and hashing it, so nothing has to
// be read again at the end. m_refusal is 0 while the upload is accepted, and otherwise holds the
// code that finish() sends as the HTTP status. m_done marks the exchange as over, which turns a
// later abort() into a no-op.
class FileAnswerUpload : public HttpExchange {
public:
    FileAnswerUpload(AgentHub& hub, const QString& requestId, const QString& mimeType, qint32 refusal)
        : m_hub(hub)
        , m_requestId(requestId)
        , m_mimeType(mimeType)
        , m_refusal(refusal)
        , m_md5(QCryptographicHash::Md5)
    {
        // A refused upload must not open the file: opening truncates it, and an upload accepted
        // earlier may be writing to the same path.
        if (m_refusal == 0) {
            m_file.setFileName(m_hub.filePathFor(m_requestId));
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                m_refusal = ServiceError::kServiceError;
        }
    }
    // An exchange destroyed before finish() counts as cut off. After finish() this does nothing.
    ~FileAnswerUpload() override { abort(); }

    qint64 maxBodySize() const override { return AgentHub::kMaxFileAnswerSize; }
    bool write(QByteArrayView chunk) override
    {
        if (m_refusal != 0)
            return false;
        // A short write, as on a full disk, ends the upload. The file stays open, which is how
        // abort() later knows that the request has to be failed.
        if (m_file.write(chunk.data(), chunk.size()) != chunk.size()) {
            m_refusal = ServiceError::kServiceError;
            return false;
        }
        m_md5.addData(chunk);
        m_size += chunk.size();
        return true;
    }
    HttpResponse finish() override
    {
        if (m_refusal != 0) {
            // Also reached when a write failed midway; abort() then has the hub remove the partial
            // file and settle the request with an error.
            abort();
            return HttpResponse::text(m_refusal, "refused\n");
        }
        // Closing writes out what QFile still buffers, so it comes before finishFile() tells the
        // waiting calls about the file.
        m_file.close();
        m_done = true;
        m_hub.finishFile(m_requestId, m_size, QString::fromLatin1(m_md5.result().toHex()), m_mimeType);
        return HttpResponse::json(201, "{}");
    }
    void abort() override
    {
        if (m_done)
            return;
        m_done = true;
        // Only a request this upload had taken is failed; a refused one stays as it was.
        if (m_file.isOpen()) {
            m_file.close();
            m_hub.failFile(m_requestId);
        }
    }

private:
    AgentHub& m_hub;
    QString m_requestId;
    QString m_mimeType;
    qint32 m_refusal;
    QFile m_file;
    QCryptographicHash m_md5;
    qint64 m_size = 0;
    bool m_done = false;
};

class FileAnswerRoute : public HttpRoute {
public:
    explicit FileAnswerRoute(AgentHub& hub)
        : m_hub(hub) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "POST" && head.path.startsWith(kAnswerPrefix);
    }
    // Claims the request as soon as the head is in, before any of the body is written. beginFile()
    // changes the request's state, so a second POST for the same id is refused. A refusal still
    // gets an exchange, which answers with the code; an id of the wrong shape gets none.
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const QString requestId = head.path.mid(kAnswerPrefix.size());
        if (!AgentHub::validRequestId(requestId))
            return nullptr;
        const qint32 refusal = m_hub.beginFile(requestId, head.header("x-agent-key"));
        if (refusal != 0)
            ServiceLog::write(QStringLiteral("agent: refused a file answer (%1)").arg(refusal));
        return std::make_unique<FileAnswerUpload>(m_hub, requestId, mimeTypeOf(head.header("content-type")), refusal);
    }

private:
    AgentHub& m_hub;
};
}

AgentModule::AgentModule() = default;
// Defined here, where AgentHub and AgentStore are complete types, as deleting them through
// unique_ptr requires.
AgentModule::~AgentModule() = default;

void AgentModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    using A = ServiceDispatcher::Access;
    m_store = std::make_unique<AgentStore>(core.database());
    m_hub = std::make_unique<AgentHub>(QDir(core.options().dataFolder).filePath(QStringLiteral("agent-answers")));
    // The handlers capture these two by reference, which binds them to the objects the module owns
    // and not to the local names. They stay usable after install() returns, for as long as the
    // module lives.
    AgentStore& store = *m_store;
    AgentHub& hub = *m_hub;

    d.add(QStringLiteral("agent.register"), A::SignedIn, [&store](const OpCall& call) {
        const auto uniqueId = uniqueIdOf(call);
        // Each argument is read only when the one before it passed, so a call is not failed twice
        // and the test of the last value covers them all. The other handlers chain their arguments
        // in the same way.
        const auto name = uniqueId ? call.optionalString("name", kMaxName) : std::nullopt;
        const auto passcode = name ? call.optionalString("passcode", kMaxPasscode) : std::nullopt;
        const auto osType = passcode ? numberOf(call, "os_type", INT32_MIN, INT32_MAX, 0) : std::nullopt;
        if (!osType)
            return;
        bool created = false;
        if (!store.registerAgent(call.session()->userId(), *uniqueId, *name, qint32(*osType), *passcode, &created))
            return call.fail(ServiceError::kServiceError);
        QJsonObject result;
        result.insert(QLatin1String("created"), created);
        call.answer(result);
    });
    d.add(QStringLiteral("agent.start"), A::SignedIn, [&store, &hub](const OpCall& call) {
        const auto uniqueId = uniqueIdOf(call);
        const auto name = uniqueId ? call.optionalString("name", kMaxName) : std::nullopt;
        const auto passcode = name ? call.optionalString("passcode", kMaxPasscode) : std::nullopt;
        const auto osType = passcode ? numberOf(call, "os_type", INT32_MIN, INT32_MAX, 0) : std::nullopt;
        if (!osType)
            return;
        const QString userId = call.session()->userId();
        // Starting does not register: the agent must already be in the store under this user.
        if (!store.find(userId, *uniqueId))
            return call.fail(ServiceError::kNotFound);
        // The start carries what the computer calls itself now.
        if (!name->isEmpty())
            store.setName(userId, *uniqueId, *name);
        // Unlike the name, these two are overwritten at each start; a start without os_type stores
        // 0.
        store.setOsType(userId, *uniqueId, qint32(*osType));
        store.setPasscode(userId, *uniqueId, *passcode);
        // From here on the hub sends the agent's requests to this session. It comes last, after
        // the store has been given the new values.
        hub.setOnline(userId, *uniqueId, call.session());
        call.answer();
    });
    d.add(QStringLiteral("agent.update"), A::SignedIn, [&store](const OpCall& call) {
        const auto uniqueId = uniqueIdOf(call);
        if (!uniqueId)
            return;
        const QJsonValue name = call.args().value(QLatin1String("name"));
        const QJsonValue passcode = call.args().value(QLatin1String("passcode"));
        // Only the fields given are changed, and at least one must be. A passcode may be set to an
        // empty string but a name may not. A null is neither absent nor a string, so it is
        // refused.
        const bool nameOk = name.isUndefined() || (name.isString() && !name.toString().isEmpty() && name.toString().size() <= kMaxName);
        const bool codeOk = passcode.isUndefined() || (passcode.isString() && passcode.toString().size() <= kMaxPasscode);
        if (!nameOk || !codeOk || (name.isUndefined() && passcode.isUndefined()))
            return call.fail(ServiceError::kInvalid);
        const QString userId = call.session()->userId();
        if (!store.find(userId, *uniqueId))
            return call.fail(ServiceError::kNotFound);
        if (name.isString())
            store.setName(userId, *uniqueId, name.toString());
        if (passcode.isString())
            store.setPasscode(userId, *uniqueId, passcode.toString());
        call.answer();
    });
    d.add(QStringLiteral("agent.stop"), A::SignedIn, [&store, &hub](const OpCall& call) {
        const auto uniqueId = uniqueIdOf(call);
        if (!uniqueId)
            return;
        const QString userId = call.session()->userId();
        if (!store.find(userId, *uniqueId))
            return call.fail(ServiceError::kNotFound);
        // Only the way to the session goes; the agent stays registered. A request sent earlier can
        // still be answered, since the hub checks the answering user and not whether the agent is
        // online.
        hub.setOffline(userId, *uniqueId);
        call.answer();
    });
    d.add(QStringLiteral("agent.unregister"), A::SignedIn, [&store, &hub](const OpCall& call) {
        const auto uniqueId = uniqueIdOf(call);
        if (!uniqueId)
            return;
        const QString userId = call.session()->userId();
        // remove() doubles as the check that the agent exists, so the hub entry is dropped only
        // after it succeeded.
        if (!store.remove(userId, *uniqueId))
            return call.fail(ServiceError::kNotFound);
        hub.setOffline(userId, *uniqueId);
        call.answer();
    });
    d.add(QStringLiteral("agent.answer"), A::SignedIn, [&hub](const OpCall& call) {
        const auto requestId = call.requireString("request_id", 64);
        if (!requestId)
            return;
        const std::optional<QJsonObject> answer = checkedAnswer(call.args().value(QLatin1String("answer")).toObject());
        if (!answer)
            return call.fail(ServiceError::kInvalid);
        // The hub checks that the request belongs to this session's user. The id needs no pattern
        // check here, as it serves as a lookup key and not as a file name.
        const qint32 code = hub.answer(call.session(), *requestId, *answer);
        if (code != 0)
            return call.fail(code);
        call.answer();
    });
    routes.add(std::make_unique<FileAnswerRoute>(hub));

    // The driver operations act for whichever user the call names, so they exist only when this
    // option is on.
    if (core.options().testControl)
        installDriver(d);
}

void AgentModule::installDriver(ServiceDispatcher& d)
{
    using A = ServiceDispatcher::Access;
    AgentStore& store = *m_store;
    AgentHub& hub = *m_hub;

    d.add(QStringLiteral("driver.agents"), A::Control, [&store, &hub](const OpCall& call) {
        const auto userId = driverUser(call);
        if (!userId)
            return;
        QJsonArray agents;
        for (const AgentStore::Agent& a : store.agentsOf(*userId)) {
            QJsonObject o;
            o.insert(QLatin1String("unique_id"), a.uniqueId);
            o.insert(QLatin1String("name"), a.name);
            o.insert(QLatin1String("os_type"), a.osType);
            o.insert(QLatin1String("has_passcode"), a.hasPasscode);
            // Asks for the live session, so an agent whose session is gone or signed out shows as
            // offline even without agent.stop.
            o.insert(QLatin1String("online"), hub.onlineSession(*userId, a.uniqueId) != nullptr);
            agents.append(o);
        }
        QJsonObject result;
        result.insert(QLatin1String("agents"), agents);
        call.answer(result);
    });
    d.add(QStringLiteral("driver.agentPasscodeMatches"), A::Control, [&store](const OpCall& call) {
        const auto userId = driverUser(call);
        const auto uniqueId = userId ? uniqueIdOf(call) : std::nullopt;
        const auto passcode = uniqueId ? call.optionalString("passcode", kMaxPasscode) : std::nullopt;
        if (!passcode)
            return;
        QJsonObject result;
        result.insert(QLatin1String("matches"), store.passcodeMatches(*userId, *uniqueId, *passcode));
        call.answer(result);
    });
    d.add(QStringLiteral("driver.agentRequest"), A::Control, [&store, &hub](const OpCall& call) {
        const auto userId = driverUser(call);
        const auto kind = userId ? call.requireString("kind", 32) : std::nullopt;
        const auto path = kind ? call.optionalString("parent_path", kMaxPath) : std::nullopt;
        const auto width = path ? numberOf(call, "width", 0, 1 << 20, 0) : std::nullopt;
        const auto height = width ? numberOf(call, "height", 0, 1 << 20, 0) : std::nullopt;
        // The upper bound of 600000 ms plus the hub's grace of 10000 ms is 610000, so neither the
        // narrowing to int nor the sum in send() can overflow.
        const auto within = height ? numberOf(call, "answer_within_ms", 1, 600000, AgentHub::kDefaultAnswerWithinMs) : std::nullopt;
        if (!within)
            return;
        if (!AgentHub::validKind(*kind))
            return call.fail(ServiceError::kInvalid);
        QString uniqueId;
        // Without a unique_id the first online agent in the store's order is taken. One that is
        // present but null or malformed is refused, not treated as absent.
        if (call.args().contains(QLatin1String("unique_id"))) {
            const auto given = uniqueIdOf(call);
            if (!given)
                return;
            uniqueId = *given;
        } else {
            for (const AgentStore::Agent& a : store.agentsOf(*userId))
                if (hub.onlineSession(*userId, a.uniqueId)) {
                    uniqueId = a.uniqueId;
                    break;
                }
        }
        // uniqueId is still empty when no agent is online, and send() gives an empty id when the
        // named one is offline; both end as not found. The unsigned casts lose nothing, since
        // numberOf() let no negative size through.
        const QString requestId = uniqueId.isEmpty()
            ? QString()
            : hub.send(*userId, uniqueId, {*kind, *path, quint64(*width), quint64(*height), int(*within)});
        if (requestId.isEmpty())
            return call.fail(ServiceError::kNotFound);
        QJsonObject result;
        result.insert(QLatin1String("request_id"), requestId);
        result.insert(QLatin1String("unique_id"), uniqueId);
        call.answer(result);
    });
    d.add(QStringLiteral("driver.agentAnswer"), A::Control, [&hub](const OpCall& call) {
        const auto requestId = call.requireString("request_id", 64);
        const auto waitMs = requestId ? numberOf(call, "wait_ms", 0, kMaxWaitMs, 0) : std::nullopt;
        if (!waitMs)
            return;
        // The call may outlive this handler, as the hub holds it until the answer comes or the
        // wait is over. The default wait of 0 reports the state at once.
        hub.reportWhenAnswered(*requestId, call, int(*waitMs));
    });
}
