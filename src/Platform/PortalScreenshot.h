#pragma once
// A picture of the whole desktop through the Screenshot portal, taken without
// asking the user: what a Wayland session gives in place of reading the
// screen. The picture comes as the portal wrote it, the desktop's outputs laid
// out as the compositor places them; partFor() cuts out one screen.
#include <QDBusConnection>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class PortalRequest;
class QScreen;

class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    explicit PortalScreenshot(QObject* parent = nullptr, const QDBusConnection& bus = QDBusConnection::sessionBus());

    // Starts taking one; a call while one is under way is ignored.
    void take();
    bool isTaking() const;

    // The part of `desktop` (a picture of all of `desktopBounds`) that shows
    // `screen` (global), at one pixel per point, opaque; null when `screen`
    // lies outside the bounds.
    static QImage partFor(const QImage& desktop, const QRect& desktopBounds, const QRect& screen);
    // partFor() of each of the application's screens, `desktop` showing all of them.
    static QHash<QScreen*, QImage> partsForScreens(const QImage& desktop);
    // The picture a portal's answer names: only a local file, read at once
    // (some back ends write every picture to the same file).
    static QImage imageAt(const QString& uri, QString* reason);

signals:
    void taken(const QImage& picture);
    void failed(const QString& reason);

private:
    QDBusConnection m_bus;
    QPointer<PortalRequest> m_request;
};
