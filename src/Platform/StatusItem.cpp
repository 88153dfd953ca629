/*
 * Shows an icon with a short text either in the system tray or, without a tray host, in a small
 * window of its own. Setters store their values, so that when a one-second timer finds that a host
 * came or went, build() can fill the other backend from them. Once built, an item has either
 * m_tray or m_window, and the methods branch on which. Clicks from both leave through one signal;
 * for the tray, the position can come from a D-Bus spy that runs before Qt reports the activation.
 * An event filter on the application reports the first paint.
 */
#include "Platform/StatusItem.h"

#include "Platform/StatusItemWindow.h"
#include "Platform/StatusNotifierHost.h"
#include "Platform/X11Display.h"

#include "Platform/PopoverPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

// Exported by QtDBus (declared only in its private headers).
void qDBusAddSpyHook(void (*)(const QDBusMessage&));

namespace {

constexpr int kTextGap = 2;
constexpr int kTextPixelSize = 14;
// The largest icon a bar draws: a host's point inside its icon is below it.
constexpr int kHostIconBound = 48;

QFont textFont()
{
    QFont font;
    font.setPixelSize(kTextPixelSize);
    return font;
}

QString noTrayReason()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb"))
        return QStringLiteral("no StatusNotifierItem tray host runs on the \"%1\" platform; the icon is shown in "
                              "a small window at the top right of the screen")
            .arg(platform);
    return QStringLiteral("no system tray host runs on this display or session bus; the icon is shown in a small "
                          "window at the top right of the screen");
}

// Where the last StatusNotifierItem host said it was clicked, until an
// activation takes it.
std::optional<QPoint>& pendingHostPoint()
{
    // Held outside the class because the spy is a plain function and has no StatusItem to store
    // into.
    static std::optional<QPoint> point;
    return point;
}

// Qt's tray drops the coordinates of the host's Activate(x, y),
// SecondaryActivate(x, y) and ContextMenu(x, y); QtDBus's message spies see
// each incoming call on the main thread just before it is delivered.
void seeTrayCall(const QDBusMessage& message)
{
    static const QStringList members{QStringLiteral("Activate"), QStringLiteral("SecondaryActivate"),
                                     QStringLiteral("ContextMenu")};
    if (message.interface() != QLatin1String("org.kde.StatusNotifierItem") || !members.contains(message.member()))
        return;
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 2)
        return;
    const QPoint point(arguments.at(0).toInt(), arguments.at(1).toInt());
    QList<PopoverPlacement::ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    // Hosts that do not know where the icon is send 0, 0, and some the click's
    // place inside the icon: neither says where to open.
    pendingHostPoint() = PopoverPlacement::hostClickPoint(point, screens, kHostIconBound);
}

void watchTrayCalls()
{
    // Each move into the tray comes here, and a second hook would handle every call twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    qDBusAddSpyHook(seeTrayCall);
}

}  // namespace

// Only this constructor starts the timer: an item built with a fixed backend has none to move it.
StatusItem::StatusItem(QObject* parent)
    : StatusItem(isTrayAvailable() ? Backend::Tray : Backend::Window, parent)
{
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &StatusItem::followTrayHost);
    timer->start();
}

StatusItem::StatusItem(Backend backend, QObject* parent)
    : QObject(parent)
{
    build(backend);
}

StatusItem::~StatusItem()
{
    // The window has no parent, so it is deleted by hand; the tray icon is a child of this object
    // and goes with it.
    delete m_window;
}

// Replaces the backend outright. Image, text, tooltip, menus and the shown flag carry over to the
// new one; the last slot size does not, as it belonged to the old icon.
void StatusItem::build(Backend backend)
{
    delete m_tray;
    m_tray = nullptr;
    delete m_window;
    m_window = nullptr;
    m_backend = backend;
    m_slot = QSize();
    if (backend == Backend::Tray) {
        m_reason.clear();
        watchTrayCalls();
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Taken and cleared at once, so a later activation without coordinates cannot reuse
            // this click's point. m_hostPoint keeps it for anchor().
            m_hostPoint = pendingHostPoint();
            pendingHostPoint().reset();
            // Where the host clicked; an embedded icon's own clicks come with
            // the pointer, and without either, the corner the popover hangs from.
            const QPoint at = m_hostPoint ? *m_hostPoint : m_tray->geometry().isValid() ? QCursor::pos()
                                                                                        : anchor().bottomLeft();
            switch (reason) {
            case QSystemTrayIcon::Trigger:
            case QSystemTrayIcon::DoubleClick:
                emit clicked(Qt::LeftButton, at);
                break;
            case QSystemTrayIcon::Context:
                emit clicked(Qt::RightButton, at);
                break;
            case QSystemTrayIcon::MiddleClick:
                emit clicked(Qt::MiddleButton, at);
                break;
            case QSystemTrayIcon::Unknown:
                break;
            }
        });
        m_tray->setToolTip(m_toolTip);
        // Qt serves the icon to such a host when one runs, else embeds it.
        m_servedByHost = StatusNotifierHost::isRegistered();
        // trayMenu() reads m_servedByHost, which is why that is set first.
        m_tray->setContextMenu(trayMenu());
    } else {
        m_reason = isTrayAvailable() ? QStringLiteral("the window was chosen instead of the tray") : noTrayReason();
        m_window = new StatusItemWindow();
        connect(m_window, &StatusItemWindow::clicked, this, &StatusItem::clicked);
        m_window->setToolTip(m_toolTip);
        m_window->setContextMenu(m_menu);
    }
    // Drawn before show(), since Qt warns when a tray icon is shown without an image.
    render();
    if (m_shown)
        show();
}

bool StatusItem::isTrayAvailable()
{
    // The platform name is tested first, so the X11 display is asked only under xcb.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && X11Display::shared().hasTrayHost())
        return true;
    // A StatusNotifierItem host, on X11 as on Wayland. Qt decides once per run
    // whether it speaks to such a host, so its word is asked too.
    return StatusNotifierHost::isRegistered() && QSystemTrayIcon::isSystemTrayAvailable();
}

// A changed backend is rebuilt and announced, and build() redraws by itself, so the slot size is
// compared only when the backend stayed. render() records the slot it drew for, so an unchanged
// size costs no redraw on the next tick.
void StatusItem::followTrayHost()
{
    const Backend wanted = isTrayAvailable() ? Backend::Tray : Backend::Window;
    if (wanted != m_backend) {
        if (wanted == Backend::Tray)
            qInfo("a tray host appeared: the status item moves into the tray");
        else
            qInfo("the tray host has gone: the status item moves into its window");
        build(wanted);
        emit backendChanged(wanted);
        return;
    }
    // The host may give the slot its size only once the icon is docked.
    if (m_tray && slotSize() != m_slot)
        render();
}

void StatusItem::setImage(const QImage& image)
{
    m_image = image;
    render();
}

void StatusItem::setText(const QString& text)
{
    m_text = text;
    render();
}

// Stores both before drawing, so a change of icon and text is drawn once, without a state between
// in which only one is new.
void StatusItem::setImageAndText(const QImage& image, const QString& text)
{
    m_image = image;
    m_text = text;
    render();
}

void StatusItem::setToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_tray)
        m_tray->setToolTip(toolTip);
    if (m_window)
        m_window->setToolTip(toolTip);
}

void StatusItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    render();
}

void StatusItem::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    render();
}

// A menu set with setContextMenu() wins. The host menu stands in only when a StatusNotifierItem
// host serves the icon; otherwise the result is null.
QMenu* StatusItem::trayMenu() const
{
    if (m_menu)
        return m_menu;
    return m_servedByHost ? m_hostMenu.data() : nullptr;
}

void StatusItem::setHostMenu(QMenu* menu)
{
    m_hostMenu = menu;
    if (m_tray)
        m_tray->setContextMenu(trayMenu());
}

void StatusItem::setContextMenu(QMenu* menu)
{
    m_menu = menu;
    if (m_tray)
        m_tray->setContextMenu(trayMenu());
    if (m_window)
        m_window->setContextMenu(menu);
}

namespace {

// The widget Qt draws a tray icon in when the tray host embeds it (XEmbed).
QWidget* trayIconWidget()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The class is private to Qt, so it is found by its name. When no embedded icon exists the
        // search ends in null.
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    }
    return nullptr;
}

}  // namespace

// Both the window and an embedded icon are painted in this process. A StatusNotifierItem host
// draws the icon itself, and then no paint event arrives here.
bool StatusItem::canSeeFirstPaint() const
{
    return m_window || (m_tray && m_tray->isVisible() && trayIconWidget());
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event)
{
    // m_painted is tested before the search through the top-level widgets, as this filter sees the
    // events of the whole application. It stays set through a rebuild, so the signal is sent at
    // most once per object.
    if (event->type() == QEvent::Paint && !m_painted
        && (watched == m_window || (m_tray && watched == trayIconWidget()))) {
        m_painted = true;
        m_watchingPaint = false;
        qApp->removeEventFilter(this);
        // Told after this paint has gone out to the display.
        QTimer::singleShot(0, this, &StatusItem::firstPainted);
    }
    return QObject::eventFilter(watched, event);
}

void StatusItem::show()
{
    m_shown = true;
    if (!m_painted && !m_watchingPaint) {
        // Every event passes here until the icon's first paint, then none.
        m_watchingPaint = true;
        qApp->installEventFilter(this);
    }
    if (m_tray)
        m_tray->show();
    if (m_window) {
        m_window->placeAtTopRight();
        m_window->show();
    }
}

void StatusItem::hide()
{
    m_shown = false;
    if (m_tray)
        m_tray->hide();
    if (m_window)
        m_window->hide();
}

bool StatusItem::isVisible() const
{
    return m_tray ? m_tray->isVisible() : m_window->isVisible();
}

QRect StatusItem::geometry() const
{
    if (m_tray)
        return m_tray->geometry();
    // A hidden window yields an empty rectangle, and anchor() passes it on unchanged.
    return m_window->isVisible() ? m_window->frameGeometry() : QRect();
}

QRect StatusItem::anchor() const
{
    const QRect icon = geometry();
    if (icon.isValid() || !m_tray)
        return icon;
    const QPoint reference = m_hostPoint.value_or(QPoint());
    QScreen* screen = m_hostPoint ? QGuiApplication::screenAt(reference) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return PopoverPlacement::trayAnchor(m_hostPoint, screen ? screen->geometry() : QRect(), kIconHeight);
}

QImage StatusItem::compose(const QImage& image, const QString& text, bool enabled, bool highlighted,
                           qreal devicePixelRatio)
{
    const int height = kIconHeight;
    QSize imageSize = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
    // Only the height is bounded: with a kIconHeight of 20, an 80 x 40 image becomes 40 x 20,
    // while a wide, low image keeps its size.
    if (imageSize.height() > height)
        imageSize = imageSize.scaled(QSize(imageSize.width(), height), Qt::KeepAspectRatio);
    const int iconWidth = qMax(height, imageSize.width());
    const QFont font = textFont();
    const int textWidth = text.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(text) + kTextGap;

    // Allocated in device pixels but painted in logical ones: 30 x 20 at a ratio of 2 gives 60 x
    // 40 pixels.
    QImage result(QSize(iconWidth + textWidth, height) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPalette palette = QGuiApplication::palette();
    if (highlighted)
        painter.fillRect(QRect(0, 0, iconWidth + textWidth, height), palette.color(QPalette::Highlight));
    if (!image.isNull()) {
        painter.setOpacity(enabled ? 1.0 : 0.4);
        painter.drawImage(QRect(QPoint((iconWidth - imageSize.width()) / 2, (height - imageSize.height()) / 2),
                                imageSize),
                          image);
        painter.setOpacity(1.0);
    }
    if (!text.isEmpty()) {
        painter.setFont(font);
        QColor color = highlighted ? palette.color(QPalette::HighlightedText) : QColor(Qt::black);
        if (!enabled)
            color = palette.color(QPalette::Disabled, QPalette::WindowText);
        painter.setPen(color);
        painter.drawText(QRect(iconWidth + kTextGap, 0, textWidth, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    painter.end();
    return result;
}

// An empty size means the host has not given the icon a place yet, so a square is assumed until
// followTrayHost() sees another size.
QSize StatusItem::slotSize() const
{
    const QSize docked = m_tray ? m_tray->geometry().size() : QSize();
    return docked.isEmpty() ? QSize(kIconHeight, kIconHeight) : docked;
}

// Draws into the fixed size the tray gives, where compose() lets the strip grow with its text. The
// text therefore becomes a badge over the icon's lower right corner.
QImage StatusItem::composeForSlot(const QImage& image, const QString& text, bool enabled, bool highlighted,
                                  const QSize& slot, qreal devicePixelRatio)
{
    QImage result(slot * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    // A painter cannot begin on an image without pixels.
    if (slot.isEmpty())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPalette palette = QGuiApplication::palette();
    const QRect whole(QPoint(0, 0), slot);
    if (highlighted)
        painter.fillRect(whole, palette.color(QPalette::Highlight));
    if (!image.isNull()) {
        QSize imageSize = image.deviceIndependentSize().toSize();
        // Bounded in both directions, unlike in compose(): 48 x 24 in a 24 x 24 slot becomes 24 x
        // 12.
        if (imageSize.width() > slot.width() || imageSize.height() > slot.height())
            imageSize = imageSize.scaled(slot, Qt::KeepAspectRatio);
        painter.setOpacity(enabled ? 1.0 : 0.4);
        painter.drawImage(QRect(QPoint((slot.width() - imageSize.width()) / 2,
                                       (slot.height() - imageSize.height()) / 2),
                                imageSize),
                          image);
        painter.setOpacity(1.0);
    }
    if (!text.isEmpty()) {
        // The badge takes at most the slot's lower right two thirds in height.
        const int maxHeight = qMax(6, slot.height() * 2 / 3);
        QFont font;
        font.setBold(true);
        int pixelSize = qMax(5, maxHeight - 3);
        QRect badge;
        // Shrinks the font until the badge fits the slot's width. In a 24 x 24 slot maxHeight is
        // 16 and the first try is 13 pixels; if the text then measures 20 wide and 16 high, the
        // badge needs 20 + 8 = 28, so 12 is tried. At 5 pixels the loop stops whatever the width.
        for (;; --pixelSize) {
            font.setPixelSize(pixelSize);
            const QFontMetrics metrics(font);
            const int height = qMin(maxHeight, metrics.height());
            // At least as wide as high, so that one narrow digit gets a disc; the added half
            // height leaves room for the rounded ends.
            const int width = qMax(height, metrics.horizontalAdvance(text) + height / 2);
            badge = QRect(slot.width() - width, slot.height() - height, width, height);
            if ((width <= slot.width() && height <= maxHeight) || pixelSize <= 5)
                break;
        }
        // At the smallest font a long text can still be too wide, and the badge is then cut at the
        // slot's edge.
        badge = badge.intersected(whole);
        painter.setPen(Qt::NoPen);
        painter.setBrush(enabled ? QColor(220, 40, 40) : palette.color(QPalette::Disabled, QPalette::WindowText));
        const qreal radius = badge.height() / 2.0;
        painter.drawRoundedRect(QRectF(badge), radius, radius);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.end();
    return result;
}

void StatusItem::render()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Both backends are drawn at the primary screen's ratio, whichever screen shows the icon.
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    if (m_tray) {
        m_slot = slotSize();
        m_rendered = composeForSlot(m_image, m_text, m_enabled, m_highlighted, m_slot, ratio);
        m_tray->setIcon(QIcon(QPixmap::fromImage(m_rendered)));
    }
    if (m_window) {
        m_rendered = compose(m_image, m_text, m_enabled, m_highlighted, ratio);
        m_window->setImage(m_rendered);
    }
}
