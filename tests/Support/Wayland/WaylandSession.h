#pragma once
// A headless Wayland desktop of the test's own (scripts/wayland-session): sway
// with XWayland, its session bus, PipeWire, the portals and waybar as the tray
// host. start() takes its environment into this process, so the QApplication
// made afterwards (and every child) lives in that session. The session ends
// with the object.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#define kShortcutsBackend "org.freedesktop.impl.portal.desktop.mockgs"

class WaylandSession {
public:
    WaylandSession() = default;
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;
    ~WaylandSession() { stop(); }

    // withShortcuts: the portal gets a global-shortcuts back end of the
    // tests' own (shortcuts-backend.py), which pressShortcut() drives.
    // withStream: the ScreenCast portal streams the screen in shared memory
    // (scripts/wayland-screencopy-shim), where it would refuse to start.
    bool start(QString* error, bool withShortcuts = false, bool withStream = false)
    {
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        QStringList environment = QProcess::systemEnvironment();
        if (withShortcuts) {
            const QString portals = m_dir.filePath(QStringLiteral("portals"));
            QDir().mkpath(portals);
            for (const QString& name : {QStringLiteral("wlr.portal"), QStringLiteral("gtk.portal")})
                QFile::copy(QStringLiteral("/usr/share/xdg-desktop-portal/portals/") + name, portals + u'/' + name);
            QFile mock(portals + QStringLiteral("/mock.portal"));
            if (!mock.open(QIODevice::WriteOnly))
                return fail(error, QStringLiteral("cannot write mock.portal"));
            mock.write("[portal]\nDBusName=" kShortcutsBackend "\n"
                       "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=sway;\n");
            mock.close();
            environment << QStringLiteral("PORTAL_DIR=") + portals
                        << QStringLiteral("PORTAL_BACKEND=exec python3 " RAVELO_SOURCE_DIR
                                          "/tests/Support/Wayland/shortcuts-backend.py")
                        << QStringLiteral("PORTAL_BACKEND_NAME=" kShortcutsBackend);
        }
        if (withStream)
            environment << QStringLiteral("SCREENCOPY_SHIM=1");
        m_process.setEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(RAVELO_SOURCE_DIR "/scripts/wayland-session"),
                        {QStringLiteral("run"), m_dir.path()});
        if (!m_process.waitForStarted())
            return fail(error, QStringLiteral("cannot start scripts/wayland-session"));
        const QDeadlineTimer deadline(60000);
        while (!QFile::exists(m_dir.filePath(QStringLiteral("ready")))) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return fail(error, QStringLiteral("the Wayland session did not come up; logs in %1/log").arg(m_dir.path()));
            m_process.waitForFinished(100);
        }
        QFile env(m_dir.filePath(QStringLiteral("env.sh")));
        if (!env.open(QIODevice::ReadOnly))
            return fail(error, QStringLiteral("no env.sh"));
        static const QRegularExpression assignment(QStringLiteral("([A-Z_]+)=(\\S+)"));
        for (const QByteArray& line : env.readAll().split('\n')) {
            auto it = assignment.globalMatch(QString::fromLocal8Bit(line));
            while (it.hasNext()) {
                const auto match = it.next();
                qputenv(match.captured(1).toLocal8Bit().constData(), match.captured(2).toLocal8Bit());
            }
        }
        // Our windows go through XWayland, as the program's do.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
        m_process.waitForFinished();
    }

    QString path() const { return m_dir.path(); }
    QString logFolder() const { return m_dir.filePath(QStringLiteral("log")); }

    // What the outputs show, read from the compositor (not through a portal).
    QImage screen() const
    {
        const QString file = m_dir.filePath(QStringLiteral("grim-%1.png").arg(++m_shots));
        QProcess grim;
        grim.start(QStringLiteral("grim"), {file});
        if (!grim.waitForFinished(20000) || grim.exitCode() != 0)
            return QImage();
        return QImage(file);
    }

    // Has the tests' back end press the shortcut `id` for every session that
    // bound it; the number of sessions, -1 on failure.
    int pressShortcut(const QString& id) const
    {
        const QString out = callBackend(QStringLiteral("Press"), {id});
        static const QRegularExpression count(QStringLiteral("uint32 (\\d+)"));
        const auto match = count.match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // What the back end holds bound: gdbus's text of an {id: trigger} map.
    QString boundShortcuts() const { return callBackend(QStringLiteral("Bound"), {}); }

    // The compositor's tree of outputs, workspaces and windows (swaymsg).
    QByteArray windowTree() const
    {
        QProcess swaymsg;
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (!swaymsg.waitForFinished(20000) || swaymsg.exitCode() != 0)
            return QByteArray();
        return swaymsg.readAllStandardOutput();
    }

private:
    static constexpr const char* kShortcutsBackendName = kShortcutsBackend;

    QString callBackend(const QString& method, const QStringList& arguments) const
    {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"), QLatin1String(kShortcutsBackendName), QStringLiteral("-o"), QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("-m"), QStringLiteral("org.ravelo.test.Shortcuts.") + method} + arguments);
        if (!gdbus.waitForFinished(20000) || gdbus.exitCode() != 0)
            return QString();
        return QString::fromUtf8(gdbus.readAllStandardOutput());
    }

    static bool fail(QString* error, const QString& why)
    {
        if (error)
            *error = why;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    mutable int m_shots = 0;
};

#define RAVELO_WAYLAND_TEST_MAIN(TestClass) RAVELO_WAYLAND_TEST_MAIN_WITH(TestClass, false, false)
// The same in a session whose portal has the tests' global-shortcuts back end.
#define RAVELO_WAYLAND_SHORTCUTS_TEST_MAIN(TestClass) RAVELO_WAYLAND_TEST_MAIN_WITH(TestClass, true, false)
// The same in a session whose ScreenCast portal starts streams.
#define RAVELO_WAYLAND_STREAM_TEST_MAIN(TestClass) RAVELO_WAYLAND_TEST_MAIN_WITH(TestClass, false, true)
#define RAVELO_WAYLAND_TEST_MAIN_WITH(TestClass, withShortcuts, withStream) \
    int main(int argc, char** argv)                                         \
    {                                                                       \
        WaylandSession session;                                             \
        QString error;                                                      \
        if (!session.start(&error, withShortcuts, withStream)) {            \
            fprintf(stderr, "%s\n", qPrintable(error));                     \
            return 1;                                                       \
        }                                                                   \
        int result = 0;                                                     \
        {                                                                   \
            QApplication app(argc, argv);                                   \
            TestClass test(session);                                        \
            result = QTest::qExec(&test, argc, argv);                       \
        }                                                                   \
        return result;                                                      \
    }
