#include "service/Modules/UploadModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Core/BoardActions.h"
#include "service/Stores/BoardStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Stores/ContentStore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Http/ImmediateExchange.h"
#include "service/Modules/ImageThumbnail.h"
#include "service/Core/OpCall.h"
#include "service/Stores/PictureStore.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/ServiceLog.h"
#include "service/Stores/TokenStore.h"
#include "service/Stores/UploadStore.h"
#include "service/Modules/UploadSink.h"
#include "service/Wire/WireMessage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace {
constexpr qint64 kTicketLifetimeMs = 10 * 60 * 1000;
constexpr qint64 kDefaultLimit = 100000000;
constexpr int kMaxPauseMs = 1000;
// Longer than any test waits for a client that is killed meanwhile.
constexpr int kHeldAnswerMs = 10 * 60 * 1000;
constexpr qint64 kMinProgressStep = 64 * 1024;
constexpr qsizetype kMaxHeldAsked = 1000;
const QString kUploadPrefix = QStringLiteral("/uploads/");
const QString kFilePrefix = QStringLiteral("/files/");

struct UploadFault {
    qint64 failAfter = -1;    // bytes; -1: none
    qint32 code = 0;          // 0: cut the connection
    int pauseMs = 0;          // after every piece of the body
    bool holdAnswer = false;  // the body is stored, its answer held until the client goes
};

QByteArray jsonBody(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

HttpResponse failure(int status)
{
    QJsonObject o;
    o.insert(QLatin1String("code"), status);
    o.insert(QLatin1String("message"), ServiceError::message(status));
    return HttpResponse::json(status, jsonBody(o));
}

// 0, or the code to refuse with: 404 for a binder the user is not in (or that
// is gone), 403 for a viewer.
qint32 binderAccess(ServiceCore& core, const QString& userId, const QString& boardId)
{
    const std::optional<BoardRow> board = core.boards().boards().byId(boardId);
    if (!board || !board->listed())
        return ServiceError::kNotFound;
    const std::optional<MemberRow> member = core.boards().boards().member(boardId, userId);
    if (!member || member->status != BoardStore::kStatusMember)
        return ServiceError::kNotFound;
    return member->accessType >= 200 ? 0 : ServiceError::kForbidden;
}

int pageTypeOf(const QString& kind, const QString& name)
{
    if (kind == QLatin1String("image"))
        return 10;
    if (kind == QLatin1String("video"))
        return 70;
    const QString mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    if (mime.startsWith(QLatin1String("image/")))
        return 10;
    if (mime.startsWith(QLatin1String("video/")))
        return 30;
    if (mime.startsWith(QLatin1String("audio/")))
        return 40;
    return 50;
}

qint64 limitOf(ServiceCore& core, const QString& userId)
{
    const std::optional<Account> account = core.accounts().byId(userId);
    if (!account)
        return -1;
    // 0 is "no limit set": the same default the application falls back to.
    return account->maxBodySize > 0 ? account->maxBodySize : kDefaultLimit;
}
}

struct UploadModule::State {
    explicit State(ServiceDatabase& db)
        : store(db) {}
    struct Pending {
        UploadRow row;
        qint64 expiresMs = 0;
        QString ticket;
        // The connection that asked: it hears how much of the body is stored.
        QPointer<ClientSession> session;
    };
    UploadStore store;
    QHash<QString, Pending> tickets;
    std::optional<UploadFault> nextFault;
    int active = 0;
    // The bodies still being read, by exchange: a client asking what landed
    // hears it once those of its uploads have ended (a killed client's last
    // bytes may still be in the socket).
    QHash<const void*, UploadRow> receiving;
    // Questions that wait on such a body; each answers and returns true once it may.
    QList<std::function<bool()>> waiting;

    bool isReceiving(const QString& userId, const QString& boardId, const QString& name, qint64 size) const
    {
        for (const UploadRow& row : receiving)
            if (row.userId == userId && row.boardId == boardId && row.name == name && row.size == size)
                return true;
        return false;
    }
    void received(const void* exchange)
    {
        if (!receiving.remove(exchange))
            return;
        // An answer may queue a question of its own; each is tried once.
        const QList<std::function<bool()>> questions = std::exchange(waiting, {});
        for (const std::function<bool()>& question : questions)
            if (!question())
                waiting.append(question);
    }

    std::optional<Pending> takeTicket(const QString& ticket)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        tickets.removeIf([now](const auto& it) { return it.value().expiresMs < now; });
        auto it = tickets.find(ticket);
        if (it == tickets.end())
            return std::nullopt;
        Pending p = *it;
        tickets.erase(it);
        return p;
    }
};

namespace {
class UploadExchange : public HttpExchange {
public:
    UploadExchange(ServiceCore& core, std::shared_ptr<UploadModule::State> state,
                   std::optional<UploadModule::State::Pending> pending, qint64 contentLength)
        : m_core(core)
        , m_state(std::move(state))
        , m_pending(std::move(pending))
        , m_length(contentLength)
    {
        if (!m_pending || m_length != m_pending->row.size)
            return;
        m_fault = std::exchange(m_state->nextFault, std::nullopt);
        UploadSink::Plan plan;
        plan.length = m_length;
        // Made here, so that a store that cannot take the file refuses at once.
        plan.file = m_core.content().createTemporary(&m_path);
        m_ok = plan.file >= 0;
        plan.reportStep = progressStep();
        if (m_fault) {
            plan.failAfter = m_fault->failAfter;
            plan.cutAtFail = m_fault->code == 0;
            plan.pauseMs = m_fault->pauseMs;
        }
        ContentStore* content = &m_core.content();
        m_plan = std::move(plan);
        m_keep = [content, path = m_path](const QByteArray& sha256) {
            // The same bytes are stored already: the answer need not wait on
            // the removal of a large file.
            if (!content->pathOf(QString::fromLatin1(sha256)).isEmpty()) {
                QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
                return true;
            }
            return content->commit(path, QString::fromLatin1(sha256));
        };
        m_counted = true;
        ++m_state->active;
        m_state->receiving.insert(this, m_pending->row);
    }
    ~UploadExchange() override
    {
        abort();
        // Never handed to a sink: the body was refused or never came.
        if (m_plan.file >= 0)
            ::close(m_plan.file);
        m_state->received(this);
        if (m_counted)
            --m_state->active;
    }

    std::optional<HttpResponse> refusal() const override
    {
        if (!m_pending)
            return failure(ServiceError::kNotFound);
        if (m_length != m_pending->row.size)
            return failure(ServiceError::kInvalid);
        if (!m_ok)
            return failure(ServiceError::kServiceError);
        return std::nullopt;
    }
    qint64 maxBodySize() const override { return m_pending ? m_pending->row.size : 0; }

    bool readsBodyItself() const override { return true; }
    void readBodyItself(int fd, QByteArray already, qint64 length, std::function<void(int, const HttpResponse&)> done) override
    {
        UploadSink::Plan plan = std::exchange(m_plan, UploadSink::Plan());
        plan.fd = fd;
        plan.already = std::move(already);
        plan.length = length;
        auto stored = [this](qint64 n) { reportStored(n); };
        m_sink = std::make_unique<UploadSink>(std::move(plan), stored, m_keep, [this, done = std::move(done)](const UploadSink::Result& result) {
            if (result.outcome == UploadSink::Outcome::Gone) {
                discard();
                m_state->received(this);
                return done(-1, HttpResponse());
            }
            const HttpResponse response = answer(result);
            // The page is added by now, or never will be.
            m_state->received(this);
            done(result.fd, response);
        });
        if (!m_sink->isOpen()) {
            // The sink closes both descriptors it was given.
            m_sink.reset();
            discard();
            return done(-1, HttpResponse());
        }
        m_sink->start();
    }

    // Never called: the body is read by the sink.
    HttpResponse finish() override { return failure(ServiceError::kServiceError); }

    void abort() override { discard(); }

private:
    qint64 progressStep() const { return std::max(kMinProgressStep, m_pending->row.size / 100); }

    HttpResponse answer(const UploadSink::Result& written)
    {
        if (written.outcome == UploadSink::Outcome::FaultHit) {
            discard();
            ServiceLog::write(QStringLiteral("upload: failed on purpose after %1 bytes").arg(m_fault->failAfter));
            if (m_fault->code == 0) {
                HttpResponse cut;
                cut.hangUp = true;
                return cut;
            }
            return failure(m_fault->code);
        }
        if (written.outcome != UploadSink::Outcome::Stored || written.received != m_pending->row.size) {
            discard();
            return failure(ServiceError::kServiceError);
        }
        // In the content store by now, under its digest.
        UploadRow row = m_pending->row;
        row.sha256 = QString::fromLatin1(written.sha256);
        m_done = true;
        if (row.type == 10)
            addThumbnail(row);
        // The binder may have gone, or the user left it, while the bytes came.
        if (const qint32 refused = binderAccess(m_core, row.userId, row.boardId))
            return failure(refused);
        PageRow page;
        page.boardId = row.boardId;
        page.type = row.type;
        page.name = row.name;
        page.originalName = row.name;
        page.width = row.width;
        page.height = row.height;
        page.mediaLength = row.mediaLength;
        page.size = row.size;
        page.comment = row.comment;
        page.fileRef = row.sha256;
        page.thumbnailRef = row.thumbnailSha256;
        page.addedBy = row.userId;
        const qint64 sequence = m_core.boards().addPage(page);
        if (sequence == 0)
            return failure(ServiceError::kNotFound);
        row.id = m_state->store.add(row);
        if (row.id == 0)
            return failure(ServiceError::kServiceError);
        ServiceLog::write(QStringLiteral("upload: stored %1 bytes in a binder").arg(row.size));
        reportStored(row.size);
        QJsonObject json = row.pageJson();
        json.insert(QLatin1String("upload_id"), double(row.id));
        json.insert(QLatin1String("sequence"), double(sequence));
        QJsonObject result;
        result.insert(QLatin1String("page"), json);
        HttpResponse stored = HttpResponse::json(201, jsonBody(result));
        if (m_fault && m_fault->holdAnswer)
            stored.delayMs = kHeldAnswerMs;
        return stored;
    }

    // Tells the asking connection how many bytes are in the file; only those count.
    void reportStored(qint64 stored)
    {
        if (!m_pending->session)
            return;
        QJsonObject fields;
        fields.insert(QLatin1String("ticket"), m_pending->ticket);
        fields.insert(QLatin1String("received"), double(stored));
        m_pending->session->send(WireMessage::event(QStringLiteral("upload.progress"), fields));
    }

    void discard()
    {
        if (m_done)
            return;
        m_done = true;
        // The reader stops before its file goes; the sink itself stays until
        // the exchange does (its answer may be what runs now).
        if (m_sink)
            m_sink->stop();
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }

    void addThumbnail(UploadRow& row)
    {
        QSize size;
        const QByteArray png = ImageThumbnail::make(m_core.content().pathOf(row.sha256), &size);
        if (png.isEmpty())
            return;
        if (row.width == 0 || row.height == 0) {
            row.width = size.width();
            row.height = size.height();
        }
        row.thumbnailSha256 = m_core.content().addBytes(png);
        if (!row.thumbnailSha256.isEmpty())
            m_core.pictures().add(row.thumbnailSha256, "image/png");
    }

    ServiceCore& m_core;
    std::shared_ptr<UploadModule::State> m_state;
    std::optional<UploadModule::State::Pending> m_pending;
    std::optional<UploadFault> m_fault;
    qint64 m_length;
    QString m_path;
    UploadSink::Plan m_plan;
    std::function<bool(const QByteArray&)> m_keep;
    std::unique_ptr<UploadSink> m_sink;
    bool m_ok = false;
    bool m_done = false;
    bool m_counted = false;
};

class UploadRoute : public HttpRoute {
public:
    UploadRoute(ServiceCore& core, std::shared_ptr<UploadModule::State> state)
        : m_core(core)
        , m_state(std::move(state)) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "POST" && head.path.startsWith(kUploadPrefix);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const QString ticket = head.path.mid(kUploadPrefix.size());
        return std::make_unique<UploadExchange>(m_core, m_state, m_state->takeTicket(ticket), head.contentLength());
    }

private:
    ServiceCore& m_core;
    std::shared_ptr<UploadModule::State> m_state;
};

class FileRoute : public HttpRoute {
public:
    FileRoute(ServiceCore& core, std::shared_ptr<UploadModule::State> state)
        : m_core(core)
        , m_state(std::move(state)) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "GET" && head.path.startsWith(kFilePrefix);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const QByteArray auth = head.header("authorization");
        const QString token = auth.startsWith("Bearer ") ? QString::fromLatin1(auth.mid(7)) : QString();
        const std::optional<QString> userId = token.isEmpty() ? std::nullopt : m_core.tokens().sessionUser(token);
        if (!userId)
            return std::make_unique<ImmediateExchange>(failure(401));
        // Bytes nobody let this user see are as good as absent.
        const QString sha = head.path.mid(kFilePrefix.size());
        const QString path = m_core.content().pathOf(sha);
        if (path.isEmpty() || !m_state->store.readableBy(sha, *userId))
            return std::make_unique<ImmediateExchange>(failure(ServiceError::kNotFound));
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return std::make_unique<ImmediateExchange>(failure(ServiceError::kServiceError));
        HttpResponse r;
        r.contentType = "application/octet-stream";
        r.stream = file;
        return std::make_unique<ImmediateExchange>(r);
    }

private:
    ServiceCore& m_core;
    std::shared_ptr<UploadModule::State> m_state;
};

// The widest or highest page taken, in pixels, and the longest movie, in seconds.
constexpr qint64 kMaxSide = 1 << 20;
constexpr qint64 kMaxMediaLength = 0x7fffffff;

qint64 wholeNumber(const QJsonObject& args, const char* key, qint64 fallback = 0)
{
    const QJsonValue v = args.value(QLatin1String(key));
    if (!v.isDouble())
        return v.isUndefined() || v.isNull() ? fallback : -1;
    const double d = v.toDouble();
    return d >= 0 && d <= 9007199254740992.0 && d == double(qint64(d)) ? qint64(d) : -1;
}
}

UploadModule::UploadModule() = default;
UploadModule::~UploadModule() = default;

void UploadModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    m_state = std::make_shared<State>(core.database());
    routes.add(std::make_unique<UploadRoute>(core, m_state));
    routes.add(std::make_unique<FileRoute>(core, m_state));

    using A = ServiceDispatcher::Access;
    std::shared_ptr<State> state = m_state;
    d.add(QStringLiteral("upload.begin"), A::SignedIn, [state](const OpCall& call) {
        const auto board = call.requireString("board_id", 64);
        const auto kind = board ? call.requireString("kind", 16) : std::nullopt;
        const auto name = kind ? call.requireString("name", 255) : std::nullopt;
        const auto comment = name ? call.optionalString("comment", 64 * 1024) : std::nullopt;
        if (!board || !kind || !name || !comment)
            return;
        const QJsonObject& args = call.args();
        const qint64 size = wholeNumber(args, "size", -1);
        const qint64 width = wholeNumber(args, "width");
        const qint64 height = wholeNumber(args, "height");
        const qint64 mediaLength = wholeNumber(args, "media_length");
        // A name made only of separators ("///", "folder/") has no file name left.
        const QString fileName = QFileInfo(*name).fileName();
        if (fileName.trimmed().isEmpty())
            return call.fail(ServiceError::kInvalid);
        const bool knownKind = *kind == QLatin1String("image") || *kind == QLatin1String("video") || *kind == QLatin1String("document");
        if (!knownKind || size < 0 || width < 0 || height < 0 || mediaLength < 0)
            return call.fail(ServiceError::kInvalid);
        // Sides and lengths no picture or movie has would overflow whoever
        // lays the page out; a NUL would cut the name short for its readers.
        if (width > kMaxSide || height > kMaxSide || mediaLength > kMaxMediaLength || name->contains(QChar(0)))
            return call.fail(ServiceError::kInvalid);
        const QString userId = call.session()->userId();
        if (const qint32 refused = binderAccess(call.core(), userId, *board))
            return call.fail(refused);
        const qint64 limit = limitOf(call.core(), userId);
        if (limit < 0)
            return call.fail(ServiceError::kNotFound);
        if (size > limit)
            return call.fail(ServiceError::kTooLarge);

        State::Pending pending;
        pending.row.boardId = *board;
        pending.row.userId = userId;
        pending.row.kind = *kind;
        pending.row.type = pageTypeOf(*kind, *name);
        // A name is text only; it never becomes part of a path here.
        pending.row.name = fileName;
        pending.row.size = size;
        pending.row.comment = *comment;
        pending.row.width = width;
        pending.row.height = height;
        pending.row.mediaLength = mediaLength;
        pending.expiresMs = QDateTime::currentMSecsSinceEpoch() + kTicketLifetimeMs;
        const QString ticket = TokenStore::newToken();
        pending.ticket = ticket;
        pending.session = call.session();
        state->tickets.insert(ticket, pending);
        QJsonObject result;
        result.insert(QLatin1String("ticket"), ticket);
        result.insert(QLatin1String("path"), kUploadPrefix + ticket);
        result.insert(QLatin1String("limit"), double(limit));
        call.answer(result);
    });

    // Which of the user's uploads the service holds: for each {board_id, name,
    // size}, whether a page of that name and size added by the user to that
    // binder landed within the last `within_ms`. A client asks after a run that
    // ended before it heard the answer to an upload; while such a body is still
    // being read, the answer waits for its end.
    d.add(QStringLiteral("upload.held"), A::SignedIn, [state](const OpCall& call) {
        const QJsonObject& args = call.args();
        const QJsonValue list = args.value(QLatin1String("uploads"));
        const qint64 within = wholeNumber(args, "within_ms", -1);
        if (!list.isArray() || list.toArray().size() > kMaxHeldAsked || within < 0)
            return call.fail(ServiceError::kInvalid);
        const QString userId = call.session()->userId();
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - within;
        const QJsonArray asked = list.toArray();
        // Answered once none of the asked uploads is still coming in.
        auto question = [state, call, userId, since, asked]() -> bool {
            QHash<QString, QList<PageRow>> pages;
            QJsonArray held;
            for (const QJsonValue& v : asked) {
                const QJsonObject upload = v.toObject();
                const QString boardId = upload.value(QLatin1String("board_id")).toString();
                // The name as an upload would have stored it.
                const QString name = QFileInfo(upload.value(QLatin1String("name")).toString()).fileName();
                const qint64 size = wholeNumber(upload, "size", -1);
                bool found = false;
                if (!boardId.isEmpty() && boardId.size() <= 64 && size >= 0 && binderAccess(call.core(), userId, boardId) == 0) {
                    if (state->isReceiving(userId, boardId, name, size))
                        return false;
                    if (!pages.contains(boardId))
                        pages.insert(boardId, call.core().boards().pages().list(boardId));
                    for (const PageRow& page : pages.value(boardId))
                        found = found
                            || (page.addedBy == userId && page.name == name && page.size == size && page.createdMs >= since);
                }
                held.append(found);
            }
            QJsonObject result;
            result.insert(QLatin1String("held"), held);
            call.answer(result);
            return true;
        };
        if (!question())
            state->waiting.append(question);
    });

    if (!core.options().testControl)
        return;
    d.add(QStringLiteral("driver.armUploadFault"), A::Control, [state](const OpCall& call) {
        const QJsonObject& args = call.args();
        UploadFault fault;
        fault.failAfter = wholeNumber(args, "fail_after", -2);
        fault.code = args.value(QLatin1String("code")).toInt(0);
        const qint64 pause = wholeNumber(args, "pause_ms");
        if (fault.failAfter == -1 || pause < 0 || pause > kMaxPauseMs || (fault.code != 0 && (fault.code < 400 || fault.code > 599)))
            return call.fail(ServiceError::kInvalid);
        if (fault.failAfter == -2)
            fault.failAfter = -1;
        fault.pauseMs = int(pause);
        fault.holdAnswer = args.value(QLatin1String("hold_answer")).toBool(false);
        state->nextFault = fault;
        call.answer();
    });
    d.add(QStringLiteral("driver.uploads"), A::Control, [state](const OpCall& call) {
        QJsonObject result;
        result.insert(QLatin1String("uploads"), state->store.list());
        result.insert(QLatin1String("active"), state->active);
        result.insert(QLatin1String("incoming"), call.core().content().temporaryCount());
        call.answer(result);
    });
}
