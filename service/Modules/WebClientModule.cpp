#include "service/Modules/WebClientModule.h"

#include "service/Http/HttpRoute.h"
#include "service/Core/ServiceCore.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

namespace {
struct WebFile {
    const char* resource;
    QByteArray type;
    bool attachment = false;
};

const QHash<QString, WebFile>& webFiles()
{
    static const QHash<QString, WebFile> files = {
        {QStringLiteral("/service/"), {"index.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/index.html"), {"index.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/app.js"), {"app.js", "text/javascript; charset=utf-8"}},
        {QStringLiteral("/service/app.css"), {"app.css", "text/css; charset=utf-8"}},
        {QStringLiteral("/service/popup.html"), {"popup.html", "text/html; charset=utf-8"}},
        {QStringLiteral("/service/files/notes.txt"), {"notes.txt", "text/plain; charset=utf-8", true}},
        {QStringLiteral("/service/files/archive.bin"), {"archive.bin", "application/octet-stream", true}},
    };
    return files;
}

// An attachment of some megabytes that arrives in many pieces; the same
// bytes on every run, made rather than kept in the resources.
const QByteArray& archiveBytes()
{
    static const QByteArray bytes = [] {
        QByteArray b(3 * 1024 * 1024 + 4096 + 7, Qt::Uninitialized);
        QRandomGenerator generator(20261218);
        for (char& c : b)
            c = char(generator.bounded(256));
        return b;
    }();
    return bytes;
}

class FileAnswer : public HttpExchange {
public:
    explicit FileAnswer(const WebFile& file) : m_file(file) {}
    HttpResponse finish() override
    {
        QByteArray body;
        if (qstrcmp(m_file.resource, "archive.bin") == 0) {
            body = archiveBytes();
        } else {
            QFile source(QStringLiteral(":/service-web/") + QLatin1String(m_file.resource));
            if (!source.open(QIODevice::ReadOnly))
                return HttpResponse::text(404, "not found\n");
            body = source.readAll();
        }
        HttpResponse response = HttpResponse::text(200, body, m_file.type);
        response.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
        if (m_file.attachment)
            response.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                              "attachment; filename=\"" + QByteArray(m_file.resource) + '"'));
        return response;
    }

private:
    WebFile m_file;
};

class WebClientRoute : public HttpRoute {
public:
    bool matches(const HttpRequestHead& head) const override
    {
        return (head.method == "GET" || head.method == "HEAD") && webFiles().contains(head.path);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        return std::make_unique<FileAnswer>(webFiles().value(head.path));
    }
};
}  // namespace

void WebClientModule::install(ServiceCore& core, ServiceDispatcher&)
{
    core.addRoute(std::make_unique<WebClientRoute>());
}
