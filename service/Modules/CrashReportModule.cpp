/*
 * Takes crash files sent by POST and hands them to the CrashReportStore. CrashRoute decides from
 * the request head alone whether to refuse, first by the origin header, then by CrashBudget.
 * CrashUpload writes the body piece by piece to a temporary file, which finish gives to the store
 * and abort deletes. The budgets live in the route's memory, so they span all uploads and start
 * empty with each new route.
 */
#include "service/Modules/CrashReportModule.h"

#include "service/Stores/CrashReportStore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceLog.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QUrl>

namespace {
constexpr qint64 kBudgetWindowMs = 60 * 60 * 1000;

// Reports taken within the last hour, per client and in all.
class CrashBudget {
public:
    CrashBudget(int perClient, int inAll)
        : m_perClient(perClient)
        , m_inAll(inAll) {}
    // Takes one report of `client` when both budgets allow it.
    bool take(const QString& client)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        prune(m_all, now);
        QList<qint64>& mine = m_clients[client];
        prune(mine, now);
        // Both limits are checked before either list grows, so a refused report uses up nothing.
        // With perClient 2, a third report within the hour is refused until the first is an hour
        // old.
        if (m_all.size() >= m_inAll || mine.size() >= m_perClient)
            return false;
        m_all.append(now);
        mine.append(now);
        // Clients with nothing in the window are forgotten.
        if (m_clients.size() > m_inAll)
            for (auto it = m_clients.begin(); it != m_clients.end();)
                it = (prune(*it, now), it->isEmpty()) ? m_clients.erase(it) : std::next(it);
        return true;
    }

private:
    // Times are appended as they come, so the oldest is first and the loop can stop at the first
    // one still in the window. At 3600500 an entry of 500 goes and one of 501 stays.
    static void prune(QList<qint64>& times, qint64 now)
    {
        while (!times.isEmpty() && times.first() <= now - kBudgetWindowMs)
            times.removeFirst();
    }

    int m_perClient;
    int m_inAll;
    QList<qint64> m_all;
    QHash<QString, QList<qint64>> m_clients;
};

class CrashUpload : public HttpExchange {
public:
    CrashUpload(CrashReportStore& store, const HttpRequestHead& head, std::optional<HttpResponse> refusal)
        : m_store(store)
        , m_refusal(std::move(refusal))
        , m_fileName(QUrl::fromPercentEncoding(head.header("x-crash-file-name")))
        , m_app(QUrl::fromPercentEncoding(head.header("x-client-app")))
        , m_file(store.temporaryPath())
    {
        // A failed open is only remembered here; write then returns false and finish answers 400.
        m_ok = m_file.open(QIODevice::WriteOnly);
    }
    // An upload dropped midway leaves no temporary file behind; after a successful finish this
    // does nothing.
    ~CrashUpload() override { abort(); }

    std::optional<HttpResponse> refusal() const override { return m_refusal; }
    qint64 maxBodySize() const override { return CrashReportStore::kMaxReportSize; }
    bool write(QByteArrayView chunk) override
    {
        // Once a write falls short, m_ok stays false: later chunks are not written, and finish
        // cannot store a file with a gap.
        m_ok = m_ok && m_file.write(chunk.data(), chunk.size()) == chunk.size();
        return m_ok;
    }
    HttpResponse finish() override
    {
        // QFile buffers its writes, so it is closed before the size is read and the store is given
        // the path.
        m_file.close();
        if (!m_ok || m_file.size() == 0 || !m_store.add(m_file.fileName(), m_fileName.isEmpty() ? QStringLiteral("crash") : m_fileName, m_app)) {
            QFile::remove(m_file.fileName());
            return HttpResponse::text(400, "not stored\n");
        }
        // From here on the file is the store's; without this the destructor would delete whatever
        // is at the temporary path.
        m_done = true;
        ServiceLog::write(QStringLiteral("crash report stored"));
        return HttpResponse::json(201, "{}");
    }
    void abort() override
    {
        if (m_done)
            return;
        m_done = true;
        m_file.close();
        QFile::remove(m_file.fileName());
    }

private:
    CrashReportStore& m_store;
    std::optional<HttpResponse> m_refusal;
    QString m_fileName;
    QString m_app;
    QFile m_file;
    bool m_ok = false;
    bool m_done = false;
};

class CrashRoute : public HttpRoute {
public:
    CrashRoute(CrashReportStore& store, int perClient, int inAll)
        : m_store(store)
        , m_budget(perClient, inAll) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "POST" && head.path == QLatin1String("/crash-reports");
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        return std::make_unique<CrashUpload>(m_store, head, refusalOf(head));
    }

private:
    std::optional<HttpResponse> refusalOf(const HttpRequestHead& head)
    {
        // Reports come from the application, never from a web page's script.
        if (head.hasHeader("origin"))
            return HttpResponse::text(403, "not from a web page\n");
        // Counted when the upload begins, so one that breaks off still uses its place. Requests
        // refused for their origin never get here and cost nothing.
        if (!m_budget.take(QUrl::fromPercentEncoding(head.header("x-client-app"))))
            return HttpResponse::text(429, "too many crash reports\n");
        return std::nullopt;
    }

    CrashReportStore& m_store;
    CrashBudget m_budget;
};
}

void CrashReportModule::install(ServiceCore& core, ServiceDispatcher&, HttpRoutes& routes)
{
    routes.add(std::make_unique<CrashRoute>(core.crashReports(), core.options().crashReportsPerClient, core.options().crashReportsInAll));
}
