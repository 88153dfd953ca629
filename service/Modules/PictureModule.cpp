/*
 * Serves stored pictures by digest and lets a control operation set a user's picture. setPicture
 * puts the bytes in the content store, which yields the digest, and records their type in the
 * picture store. The route asks the picture store first and opens the content only when a type is
 * found, so other content in the same store is not served here.
 */
#include "service/Modules/PictureModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Stores/ContentStore.h"
#include "service/Http/HttpRoute.h"
#include "service/Http/HttpRoutes.h"
#include "service/Http/ImmediateExchange.h"
#include "service/Core/OpCall.h"
#include "service/Stores/PictureStore.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/WireMessage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {
constexpr qsizetype kMaxPictureSize = 8 * 1024 * 1024;
const QString kPrefix = QStringLiteral("/pictures/");

class PictureRoute : public HttpRoute {
public:
    explicit PictureRoute(ServiceCore& core)
        : m_core(core) {}
    bool matches(const HttpRequestHead& head) const override
    {
        return head.method == "GET" && head.path.startsWith(kPrefix);
    }
    std::unique_ptr<HttpExchange> begin(const HttpRequestHead& head) override
    {
        const QString sha = head.path.mid(kPrefix.size());
        // Text that is no digest reaches neither store. An empty type leaves the path empty, and
        // the answer is the same 404 as for a file that cannot be opened.
        const QByteArray mime = ContentStore::isDigest(sha) ? m_core.pictures().mimeTypeOf(sha) : QByteArray();
        const QString path = mime.isEmpty() ? QString() : m_core.content().pathOf(sha);
        auto file = std::make_shared<QFile>(path);
        if (path.isEmpty() || !file->open(QIODevice::ReadOnly))
            return std::make_unique<ImmediateExchange>(HttpResponse::text(404, "not found\n"));
        HttpResponse r;
        r.contentType = mime;
        r.stream = file;
        return std::make_unique<ImmediateExchange>(r);
    }

private:
    ServiceCore& m_core;
};

void setPicture(const OpCall& call)
{
    const auto userId = call.requireString("user_id", 64);
    // Base64 makes 4 characters of 3 bytes. The full 8388608 bytes need 11184812 characters, and
    // the limit works out at 11184814.
    const auto data = userId ? call.optionalString("data", kMaxPictureSize * 4 / 3 + 4) : std::nullopt;
    if (!userId || !data)
        return;
    if (!call.core().accounts().byId(*userId))
        return call.fail(ServiceError::kNotFound);
    QString sha;
    // Empty data skips the stores and leaves sha empty, so the account is set to an empty digest.
    if (!data->isEmpty()) {
        QByteArray bytes = QByteArray::fromBase64(data->toLatin1());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The format is told from the bytes, not from a name or a claimed type; "png" becomes
        // "image/png" below.
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (format.isEmpty())
            return call.fail(ServiceError::kInvalid);
        // The account is changed only after both stores have succeeded, so a failure leaves the
        // user's earlier picture in place.
        sha = call.core().content().addBytes(bytes);
        if (sha.isEmpty() || !call.core().pictures().add(sha, "image/" + format))
            return call.fail(ServiceError::kServiceError);
    }
    call.core().accounts().setPicture(*userId, sha);
    // Read again so that the event carries the profile as it is after the change.
    const std::optional<Account> account = call.core().accounts().byId(*userId);
    QJsonObject event;
    event.insert(QLatin1String("user"), account->profileJson());
    call.core().sendToUser(*userId, WireMessage::event(QStringLiteral("user.updated"), event));
    QJsonObject result;
    result.insert(QLatin1String("sha256"), sha);
    call.answer(result);
}
}

void PictureModule::install(ServiceCore& core, ServiceDispatcher& d, HttpRoutes& routes)
{
    routes.add(std::make_unique<PictureRoute>(core));
    if (core.options().testControl)
        d.add(QStringLiteral("driver.setPicture"), ServiceDispatcher::Access::Control, &setPicture);
}
