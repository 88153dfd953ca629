/*
 * Asks the Screenshot portal for a picture, loads the file its answer names and emits the image or
 * a reason. The static functions work apart from any request: partsForScreens() joins the screens'
 * geometries into the desktop's bounds, and partFor() maps one screen from those bounds to the
 * picture's pixels.
 */
#include "Platform/PortalScreenshot.h"

#include "Platform/PortalRequest.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QUrl>

namespace {
constexpr int kAnswerTimeoutMilliseconds = 30000;
}  // namespace

PortalScreenshot::PortalScreenshot(QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , m_bus(bus)
{
}

void PortalScreenshot::take()
{
    // The pointer clears itself when the request is deleted, which happens in the event loop after
    // its outcome. A take() made directly from a taken() or failed() handler is therefore still
    // ignored.
    if (m_request)
        return;
    auto* request = new PortalRequest(m_bus, this);
    // Stored before call(), which can fail at once.
    m_request = request;
    connect(request, &PortalRequest::answered, this, [this, request](const QVariantMap& results) {
        request->deleteLater();
        QString reason;
        const QImage picture = imageAt(results.value(QStringLiteral("uri")).toString(), &reason);
        if (picture.isNull())
            emit failed(reason);
        else
            emit taken(picture);
    });
    connect(request, &PortalRequest::failed, this, [this, request](const QString& reason) {
        request->deleteLater();
        emit failed(reason);
    });
    request->call(QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"), {QString()},
                  {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}},
                  kAnswerTimeoutMilliseconds);
}

QImage PortalScreenshot::imageAt(const QString& uri, QString* reason)
{
    const QUrl url(uri);
    if (!url.isValid() || !url.isLocalFile()) {
        if (reason)
            *reason = QStringLiteral("the desktop portal gave no picture file");
        return {};
    }
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isFile()) {
        if (reason)
            *reason = QStringLiteral("the desktop portal's picture file is missing");
        return {};
    }
    QImageReader reader(path);
    QImage image = reader.read();
    // The reason is written only on failure, so callers must test the image and not the text.
    if (image.isNull() && reason)
        *reason = QStringLiteral("the desktop portal's picture cannot be read: %1").arg(reader.errorString());
    return image;
}

QImage PortalScreenshot::partFor(const QImage& desktop, const QRect& desktopBounds, const QRect& screen)
{
    // An empty bounds rectangle must be ruled out before the divisions below.
    if (desktop.isNull() || desktopBounds.isEmpty() || screen.isEmpty() || !desktopBounds.contains(screen))
        return {};
    // The compositor may write more pixels than points (a scaled output).
    const qreal sx = qreal(desktop.width()) / desktopBounds.width();
    const qreal sy = qreal(desktop.height()) / desktopBounds.height();
    // Subtracting the bounds' origin allows for screens at negative coordinates. With bounds of
    // 3000x1000 and a picture of 6000x2000 both scales are 2, so a 2000x1000 screen at (1000, 0)
    // is cut from (2000, 0) at 4000x2000 and then scaled down by half. Fractional edges round
    // outwards, and the intersection keeps them inside the picture, as copy() would fill pixels
    // beyond it with zeros.
    const QRect part = QRectF((screen.x() - desktopBounds.x()) * sx, (screen.y() - desktopBounds.y()) * sy,
                              screen.width() * sx, screen.height() * sy)
                           .toAlignedRect()
                           .intersected(desktop.rect());
    QImage result = desktop.copy(part);
    if (result.size() != screen.size())
        result = result.scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result.convertToFormat(QImage::Format_RGB32);
}

QHash<QScreen*, QImage> PortalScreenshot::partsForScreens(const QImage& desktop)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect bounds;
    // The union starts from a null rectangle, which adds nothing to it.
    for (const QScreen* each : screens)
        bounds |= each->geometry();
    QHash<QScreen*, QImage> parts;
    for (QScreen* each : screens)
        parts.insert(each, partFor(desktop, bounds, each->geometry()));
    return parts;
}

bool PortalScreenshot::isTaking() const
{
    return !m_request.isNull();
}
