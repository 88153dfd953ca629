/*
 * Serves files from the "client" folder under the data folder and lets a control operation write
 * them and choose how each one is answered. The operation and the route share one State:
 * setClientFile stores a Behaviour under the file's name, and the route looks it up at each
 * request, so a change counts from the next request on. A name with no stored Behaviour gets the
 * defaults, a 200 with the file streamed. The route is added in every case, the operation only
 * when testControl is on.
 */
#include "service/Modules/ClientFilesModule.h"

#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Http/ImmediateExchange.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace {
const QString kPrefix = QStringLiteral("/client/");
constexpr qsizetype kMaxDriverFile = 64 * 1024 * 1024;
constexpr int kMaxDelayMs = 120000;
constexpr int kMaxPauseMs = 1000;

bool isFileName(const QString& name)
{
    // The first character must be a letter or digit and no slash is allowed, so neither ".." nor
    // "a/b" matches and the name can be joined to the folder as it stands.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    return pattern.match(name).hasMatch();
}

// A redirect target the driver chose: a path on this service or an http(s) URL,
// never anything that could end the header line.
bool isLocation(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(/|https?://)[A-Za-z0-9/._~:%@!$&'()*+,;=?-]{0,1000}$"));
    return pattern.match(text).hasMatch();
}

// A header value the driver chose: printable ASCII, nothing that ends the line.
bool isHeaderValue(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

struct Behaviour {
    int status = 200;
    QString redirect;
    int delayMs = 0;
    // -1 stands for no cut, while 0 is a real value; setClientFile accepts nothing lower than -1.
    qint64 cutAfter = -1;
    bool stall = false;
    int pauseMs = 0;
    // Offered as an attachment under this name (any text; sent percent-encoded).
    QString attachmentName;
    // A whole header value, added to any answer, redirects and errors included; attachmentName
    // counts only when the file itself is streamed.
    QByteArray disposition;
};
}

struct ClientFilesModule::State {
    QString folder;
    QHash<QString, Behaviour> behaviours;
};

namespace {
class ClientFileRoute : public HttpRoute {
public:
    explicit ClientFileRoute(std::shared_ptr<ClientFilesModule::State> state)
        : m_state(std::move(state)) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "GET" && head.path.startsWith(kPrefix);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const QString name = head.path.mid(kPrefix.size());
        if (!isFileName(name))
            return std::make_unique<ImmediateExchange>(HttpResponse::text(404, "not found\n"));
        // An unknown name yields a default Behaviour, so a file put in the folder by other means
        // is served too.
        const Behaviour b = m_state->behaviours.value(name);
        HttpResponse r;
        // A redirect wins over a status, and a status over the file: with a redirect and status
        // 500 both set, the client gets the redirect.
        if (!b.redirect.isEmpty()) {
            r = HttpResponse::redirect(b.redirect.toLatin1());
        } else if (b.status != 200) {
            r = HttpResponse::text(b.status, HttpResponse::reason(b.status) + '\n');
        } else {
            // Held by shared pointer because the response goes on reading the open file after this
            // method has returned.
            auto file = std::make_shared<QFile>(QDir(m_state->folder).filePath(name));
            if (!file->open(QIODevice::ReadOnly)) {
                r = HttpResponse::text(404, "not found\n");
            } else {
                // The type comes from the name's extension alone; the content is not looked at.
                r.contentType = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
                r.stream = file;
                if (!b.attachmentName.isEmpty())
                    r.headers.append({"Content-Disposition",
                                      "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(b.attachmentName)});
            }
        }
        // Set after the branches, so delays and cuts apply to redirects and error answers as well.
        r.delayMs = b.delayMs;
        r.cutAfter = b.cutAfter;
        r.stall = b.stall;
        r.pauseMs = b.pauseMs;
        if (!b.disposition.isEmpty())
            r.headers.append(qMakePair(QByteArray("Content-Disposition"), b.disposition));
        return std::make_unique<ImmediateExchange>(r);
    }

private:
    std::shared_ptr<ClientFilesModule::State> m_state;
};

void setClientFile(ClientFilesModule::State& state, const OpCall& call)
{
    // Each argument is read only when the one before it was accepted, so reading stops at the
    // first bad one.
    const auto name = call.requireString("name", 128);
    const auto content = name ? call.optionalString("content", kMaxDriverFile) : std::nullopt;
    const auto data = content ? call.optionalString("data", kMaxDriverFile) : std::nullopt;
    const auto redirect = data ? call.optionalString("redirect", 1000) : std::nullopt;
    const auto disposition = redirect ? call.optionalString("disposition", 300) : std::nullopt;
    const auto attachment = disposition ? call.optionalString("attachment_name", 4096) : std::nullopt;
    if (!name || !content || !data || !redirect || !disposition || !attachment)
        return;
    const QJsonObject& args = call.args();
    Behaviour b;
    // A missing value or one of the wrong type takes the default, so a status of "500" in quotes
    // counts as 200.
    b.status = args.value(QLatin1String("status")).toInt(200);
    b.redirect = *redirect;
    b.delayMs = args.value(QLatin1String("delay_ms")).toInt(0);
    b.cutAfter = args.value(QLatin1String("cut_after")).toInteger(-1);
    b.stall = args.value(QLatin1String("stall")).toBool(false);
    b.pauseMs = args.value(QLatin1String("pause_ms")).toInt(0);
    b.attachmentName = *attachment;
    b.disposition = disposition->toLatin1();
    const bool statusOk = b.status == 200 || b.status == 404 || b.status == 500;
    // Everything is checked before the disk or the state is touched. A stall needs a cut point, so
    // stall without cut_after (-1) is refused; a pause excludes one, so pause_ms 100 with
    // cut_after 0 is refused too.
    if (!isFileName(*name) || !statusOk || (!b.redirect.isEmpty() && !isLocation(b.redirect)) || b.delayMs < 0
        || b.delayMs > kMaxDelayMs || b.cutAfter < -1 || (b.stall && b.cutAfter < 0) || b.pauseMs < 0 || b.pauseMs > kMaxPauseMs
        || (b.pauseMs > 0 && b.cutAfter >= 0) || !isHeaderValue(*disposition))
        return call.fail(ServiceError::kInvalid);

    const QString path = QDir(state.folder).filePath(*name);
    // Removal wins over any content sent along, and a file that is not there is no error. The
    // behaviour is stored all the same.
    if (args.value(QLatin1String("remove")).toBool(false)) {
        QFile::remove(path);
    } else if (args.contains(QLatin1String("content")) || args.contains(QLatin1String("data"))) {
        // Presence decides, not length: an empty content writes an empty file, and with neither
        // argument the file stays as it is. When both are given, the base64 data wins.
        const QByteArray bytes = args.contains(QLatin1String("data")) ? QByteArray::fromBase64(data->toLatin1()) : content->toUtf8();
        // QSaveFile replaces the old file only at commit, so a failed write leaves the old
        // content, and the old behaviour with it.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return call.fail(ServiceError::kServiceError);
    }
    // The entry is replaced as a whole: a setting left out of this call returns to its default.
    state.behaviours.insert(*name, b);
    call.answer();
}
}

ClientFilesModule::ClientFilesModule() = default;
ClientFilesModule::~ClientFilesModule() = default;

void ClientFilesModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    m_state = std::make_shared<State>();
    m_state->folder = QDir(core.options().dataFolder).filePath(QStringLiteral("client"));
    // QSaveFile creates no folders, so the folder must exist before the first write.
    QDir().mkpath(m_state->folder);
    routes.add(std::make_unique<ClientFileRoute>(m_state));
    if (!core.options().testControl)
        return;
    std::shared_ptr<State> state = m_state;
    d.add(QStringLiteral("driver.setClientFile"), ServiceDispatcher::Access::Control,
          [state](const OpCall& call) { setClientFile(*state, call); });
}
