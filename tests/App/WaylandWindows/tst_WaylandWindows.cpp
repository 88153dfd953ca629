// A tiling compositor tiles plain application windows; the sign-in window and
// the tray's stand-in float at their own size, and the popover and the shades
// (pop-ups) stand where they ask to.
#include "App/PZAppDelegate.h"
#include "App/PZUserStoryWindow.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/Popover.h"
#include "Platform/StatusItemWindow.h"
#include "Platform/UserDefaults.h"

#include "Support/AppProcess.h"
#include "Support/Wayland/WaylandSession.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

enum class Placement { Missing,
                       Tiled,
                       Floating };

// Where the compositor keeps the X window `id`: a floating node or a tiled one.
Placement placementIn(const QJsonObject& node, quint64 id, bool floating = false)
{
    if (quint64(node.value(QStringLiteral("window")).toDouble()) == id)
        return floating ? Placement::Floating : Placement::Tiled;
    for (const QString& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
        for (const QJsonValue& child : node.value(key).toArray()) {
            const Placement found
                = placementIn(child.toObject(), id, floating || key == QLatin1String("floating_nodes"));
            if (found != Placement::Missing)
                return found;
        }
    }
    return Placement::Missing;
}

class ShellDelegate : public PZAppDelegate {
};

}  // namespace

class tst_WaylandWindows : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandWindows(WaylandSession& session)
        : m_session(session)
    {
    }

private slots:
    void placement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("floats");
        // A plain window, to show that the compositor does tile here.
        QTest::newRow("plain window") << 0 << false;
        QTest::newRow("sign-in window") << 1 << true;
        QTest::newRow("tray stand-in") << 2 << true;
    }

    void placement()
    {
        QFETCH(int, kind);
        QFETCH(bool, floats);
        std::unique_ptr<QWidget> window;
        if (kind == 0)
            window = std::make_unique<QWidget>(nullptr, Qt::Window);
        else if (kind == 1)
            window = std::make_unique<PZUserStoryWindow>();
        else
            window = std::make_unique<StatusItemWindow>();
        window->resize(360, 420);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Placement placement = Placement::Missing;
        QVERIFY(QTest::qWaitFor([&] {
            placement = placementIn(QJsonDocument::fromJson(m_session.windowTree()).object(), window->winId());
            return placement != Placement::Missing;
        },
                                20000));
        QCOMPARE(placement == Placement::Floating, floats);
    }

    void popoverStandsWhereItAsks()
    {
        Popover popover;
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, QColor(200, 20, 200));
        content->setPalette(palette);
        popover.setContentWidget(content);
        popover.setContentSize(QSize(240, 160));
        const QRect anchor(1000, 2, 22, 22);
        popover.showRelativeTo(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        const QRect frame = popover.frameForAnchor(anchor);
        QImage shot;
        const bool found = QTest::qWaitFor([&] {
            shot = m_session.screen();
            return shot.pixelColor(frame.center()) == QColor(200, 20, 200)
                && shot.pixelColor(frame.topLeft() + QPoint(20, 20)) == QColor(200, 20, 200)
                && shot.pixelColor(frame.bottomRight() - QPoint(20, 20)) == QColor(200, 20, 200);
        },
                                           20000);
        QVERIFY2(found, qPrintable(QStringLiteral("%1,%2 %3x%4 shown %5 centre %6 in %7x%8").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).arg(popover.isVisible()).arg(shot.pixelColor(frame.center()).name()).arg(shot.width()).arg(shot.height())));
        // Not a window of the tree: the compositor does not place it.
        QCOMPARE(placementIn(QJsonDocument::fromJson(m_session.windowTree()).object(), popover.winId()),
                 Placement::Missing);
    }

    // No back end for global shortcuts here: the Shortcuts tab tells the
    // command to bind in the desktop's own keyboard settings.
    void withoutAShortcutsServiceTheTabTellsTheCommand()
    {
        HotKeyCenter center;
        QVERIFY(!center.isAvailable());
        QString error;
        QVERIFY(!center.registerHotKey(
            QStringLiteral("recordScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+R")),
            [] {}, &error));
        QCOMPARE(error, HotKeyCenter::actionCommandAdvice(QStringLiteral("recordScreen")));

        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        ShellDelegate shell;
        shell.setupShortcuts();
        const QString words = shell.preferencesWindowControllerShortcutProblem(nullptr, QStringLiteral("clipScreen"));
        // Named by this program's own path: the tests' program is no `ravelo` on PATH.
        QCOMPARE(words, QStringLiteral("this desktop offers no global shortcuts service: bind the key in the "
                                       "desktop's keyboard settings to the command \"%1 --action clipScreen\"")
                            .arg(QCoreApplication::applicationFilePath()));
        // Nothing is bound: the menu names no key beside the item.
        QCOMPARE(shell.captureScreenMenuItem()->shortcut(), QKeySequence());
        // A key the user has not set gets no words.
        QVERIFY(shell.preferencesWindowControllerShortcutProblem(nullptr, QStringLiteral("uploadFile")).isEmpty());
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("clipScreen"));
    }

    // What a Wayland desktop often sets for every Qt program: the program
    // goes through XWayland all the same, so its popover and shades keep
    // their places instead of becoming tiled windows.
    void theProgramRunsThroughXWayland_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("wayland") << "wayland";
        QTest::newRow("a list") << "wayland-egl;xcb";
    }

    void theProgramRunsThroughXWayland()
    {
        QFETCH(QString, platform);
        QTemporaryDir dir;
        AppProcess app(dir.path(), RAVELO_APP_PATH, TRACER_PATH);
        QProcessEnvironment env = app.environment(QStringLiteral("http://127.0.0.1:9"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QVERIFY(app.start(env, {}, QProcess::SeparateChannels));
        QVERIFY(!app.waitForTrace(QStringLiteral("status item shown")).isEmpty());
        const QByteArray maps = app.maps();
        QVERIFY2(maps.contains("/libqxcb.so"), "not on the xcb platform");
        QVERIFY(!maps.contains("/libQt6WaylandClient.so"));
    }

private:
    WaylandSession& m_session;
};

RAVELO_WAYLAND_TEST_MAIN(tst_WaylandWindows)
#include "tst_WaylandWindows.moc"
