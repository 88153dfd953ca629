#include "service/Modules/CrashReportModule.h"

#include "service/Stores/CrashReportStore.h"
#include "service/Http/HttpRoute.h"
#include "service/Core/ServiceCore.h"
#include "service/Core/ServiceLog.h"

#include <QFile>
#include <QUrl>

namespace {
class CrashUpload : public HttpExchange {
public:
    CrashUpload(CrashReportStore& store, const HttpRequestHead& head)
        : m_store(store)
        , m_fileName(QUrl::fromPercentEncoding(head.header("x-crash-file-name")))
        , m_app(QUrl::fromPercentEncoding(head.header("x-client-app")))
        , m_file(store.temporaryPath())
    {
        m_ok = m_file.open(QIODevice::WriteOnly);
    }
    ~CrashUpload() override { abort(); }

    qint64 maxBodySize() const override { return CrashReportStore::kMaxReportSize; }
    bool write(QByteArrayView chunk) override
    {
        m_ok = m_ok && m_file.write(chunk.data(), chunk.size()) == chunk.size();
        return m_ok;
    }
    HttpResponse finish() override
    {
        m_file.close();
        if (!m_ok || m_file.size() == 0 || !m_store.add(m_file.fileName(), m_fileName.isEmpty() ? QStringLiteral("crash") : m_fileName, m_app)) {
            QFile::remove(m_file.fileName());
            return HttpResponse::text(400, "not stored\n");
        }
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
    QString m_fileName;
    QString m_app;
    QFile m_file;
    bool m_ok = false;
    bool m_done = false;
};

class CrashRoute : public HttpRoute {
public:
    explicit CrashRoute(CrashReportStore& store) : m_store(store) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "POST" && head.path == QLatin1String("/crash-reports");
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        return std::make_unique<CrashUpload>(m_store, head);
    }

private:
    CrashReportStore& m_store;
};
}

void CrashReportModule::install(ServiceCore& core, ServiceDispatcher&)
{
    core.addRoute(std::make_unique<CrashRoute>(core.crashReports()));
}
