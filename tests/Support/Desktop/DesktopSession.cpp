/*
 * Brings the desktop up one server after another and gives up at the first that fails: display,
 * keyring with its session bus, accessibility bus, tray host, sound server. The order counts,
 * because the later processes inherit this process's environment, which the earlier steps have
 * changed. Each helper here starts its process and then polls for the service itself, since a
 * process that has started may not be ready to serve yet.
 */
#include "Support/Desktop/DesktopSession.h"

#include "Support/Desktop/TestProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>
#include <QUuid>

#include <X11/Xlib.h>

namespace {
constexpr int kTrayWidth = 200;
constexpr int kTrayHeight = 24;
// Taken as given, not asked of the display; the left edge of trayArea() is worked out from it.
constexpr int kScreenWidth = 1920;

// A tray host announces itself by owning the tray selection of its screen, here screen 0. A
// display that cannot be opened counts as no host, so the caller simply asks again.
bool trayHostRuns(const QByteArray& display)
{
    Display* dpy = XOpenDisplay(display.constData());
    if (!dpy)
        return false;
    const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    const bool owned = XGetSelectionOwner(dpy, selection) != None;
    XCloseDisplay(dpy);
    return owned;
}
}  // namespace

DesktopSession::~DesktopSession()
{
    // Clients go first: the body runs before the members are destroyed, so both processes end
    // while the keyring's bus and the display are still there.
    TestProcess::stop(m_tray);
    TestProcess::stop(m_accessibility);
}

QString DesktopSession::display() const
{
    return QStringLiteral(":") + m_display.address();
}

QString DesktopSession::busAddress() const
{
    // Read afresh at each call, so it names this desktop's bus only once the keyring has started.
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

bool DesktopSession::start(QString* error)
{
    if (!startTestDisplay(m_display, error))
        return false;
    // The keyring brings the private session bus and the private HOME.
    if (!m_keyring.start(error))
        return false;
    // The sound server's folder lies inside the keyring's, which therefore has to exist by now.
    return startAccessibilityBus(error) && startTray(error)
        && m_sound.start(m_keyring.folder() + QStringLiteral("/sound"), error);
}

bool DesktopSession::startAccessibilityBus(QString* error)
{
    // Qt publishes its widgets only where a screen reader could read them.
    m_accessibility.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_accessibility.setStandardOutputFile(QProcess::nullDevice());
    m_accessibility.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                          {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    if (!m_accessibility.waitForStarted(5000))
        return TestProcess::fail(error, QStringLiteral("at-spi-bus-launcher did not start: %1").arg(m_accessibility.errorString()));
    // Qt keeps bus connections by name, so a fresh name keeps this probe apart from other
    // connections in the process.
    const QString name = QStringLiteral("a11y-probe-") + QUuid::createUuid().toString(QUuid::Id128);
    bool up = false;
    {
        // The inner scope drops this handle before disconnectFromBus() closes the connection by
        // name.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress(), name);
        QDeadlineTimer deadline(20000);
        // `up` keeps the last answer, so it is still false when the deadline passes or the
        // launcher exits.
        while (!(up = bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus"))) && !deadline.hasExpired()
               && m_accessibility.state() == QProcess::Running) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return up ? true : TestProcess::fail(error, QStringLiteral("no accessibility bus came up"));
}

bool DesktopSession::startTray(QString* error)
{
    m_tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tray.setStandardOutputFile(QProcess::nullDevice());
    m_tray.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                  QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                  QString::number(kTrayWidth), QStringLiteral("--height"), QString::number(kTrayHeight)});
    if (!m_tray.waitForStarted(5000))
        return TestProcess::fail(error, QStringLiteral("trayer did not start: %1").arg(m_tray.errorString()));
    const QByteArray dpy = display().toLocal8Bit();
    QDeadlineTimer deadline(20000);
    while (!trayHostRuns(dpy)) {
        if (deadline.hasExpired() || m_tray.state() != QProcess::Running)
            return TestProcess::fail(error, QStringLiteral("the tray host never took the tray selection"));
        QThread::msleep(20);
    }
    // Matches the top edge and right alignment given to trayer: 1920 - 200 puts it at x 1720, y 0,
    // 200 by 24.
    m_trayArea = QRect(kScreenWidth - kTrayWidth, 0, kTrayWidth, kTrayHeight);
    return true;
}
