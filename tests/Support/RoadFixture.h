#pragma once
// Test support: what the tests that drive the built program as a user share.
// A desktop of the test's own (its accessibility tree read for the program's
// windows, the test's notification server on its bus), ravelo-service as a
// process with the demo account, the program (RoadProgram), the steps that
// stand each on the one before, and the moves a user makes on every road:
// signing in through the sign-in window, opening the popover, saving into
// binders, logging out. A test class derives from it and uses the members by
// their names; the helpers that check with QVERIFY leave the test failed, so
// the caller looks at QTest::currentTestFailed() before going on.
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/RoadSteps.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/RoadProgram.h"
#include "Support/ServiceProcess.h"

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class RoadFixture {
protected:
    using Screen = QList<AccessibleNode>;
    using Match = RoadScreen::Match;

    static inline const QString kDemoEmail = QStringLiteral("demo@ravelo.test");

    // The desktop, the program's windows in its accessibility tree and the
    // notification server; false, with the reason printed, when one did not come.
    bool startDesktop()
    {
        QString error;
        if (!m_dir.isValid() || !m_desktop.start(&error)) {
            qWarning("no desktop: %s", qPrintable(error));
            return false;
        }
        m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
        if (!m_tree->connect(&error)) {
            qWarning("no accessibility tree: %s", qPrintable(error));
            return false;
        }
        m_screen = std::make_unique<RoadScreen>(*m_tree, m_driver, QStringLiteral("Ravelo"));
        m_notifications = std::make_unique<FakeNotificationServer>(
            QDBusConnection::connectToBus(m_desktop.busAddress(), QStringLiteral("notification-server")));
        return m_notifications->start();
    }

    // The desktop's microphone: a steady tone, the sound server's default source.
    bool addMicrophone()
    {
        for (const QStringList& args : {QStringList{"load-module", "module-sine-source", "source_name=mic", "rate=44100", "frequency=440"},
                                        QStringList{"set-default-source", "mic"}}) {
            QProcess pactl;
            pactl.start("pactl", QStringList{"-s", m_desktop.sound().serverAddress()} + args);
            if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0) {
                qWarning("pactl %s failed", qPrintable(args.join(' ')));
                return false;
            }
        }
        return true;
    }

    // ravelo-service in the test's folder, the demo account signing in with
    // `demoPassword`; the driver connected and the demo user's id known.
    bool startService(const QString& demoPassword)
    {
        m_service = std::make_unique<ServiceProcess>(m_dir.filePath("service"), demoPassword);
        if (!m_service->start() || !m_control.connectTo(m_service->port()))
            return false;
        m_demoId = userIdOf(kDemoEmail);
        return !m_demoId.isEmpty();
    }

    // From init(): once a step failed, the later ones are skipped.
    void skipAfterAFailedStep()
    {
        if (!m_steps.failedStep().isEmpty())
            QSKIP(qPrintable("an earlier step failed: " + m_steps.failedStep()));
    }
    // From cleanup(): a failed step leaves screenshots/<prefix><step>.png and what the screen showed.
    void noteAFailedStep(const QString& prefix)
    {
        m_steps.noteFailure(m_driver, prefix, [this] { return AccessibleTree::describe(screen()); });
    }
    // The built program (RAVELO_APP_PATH, logging through TRACER_PATH) in the
    // test's folder "app", with the test's own look into its pages on
    // loopback only, started against the service: the look's port, or 0 when
    // the program did not start.
    quint16 startProgramWithInspector()
    {
        m_app = std::make_unique<RoadProgram>(m_dir.filePath("app"), RAVELO_APP_PATH, TRACER_PATH, RoadProgram::Inspector::OnLoopback);
        const quint16 port = m_app->inspectorPort();
        return port != 0 && m_app->start(m_service->baseURL()) ? port : 0;
    }
    void stopProgram()
    {
        if (m_app)
            m_app->stop();
    }

    // The service's side.
    QString userIdOf(const QString& email) { return m_control.result("driver.findUser", {{"email", email}}).value("user_id").toString(); }
    QStringList connectionEvents(const QString& userId)
    {
        QStringList kinds;
        for (const QJsonValue& event : m_control.result("driver.connectionEvents", {{"user_id", userId}}).value("events").toArray())
            kinds << event.toObject().value("kind").toString();
        return kinds;
    }
    // The demo user's binder of that name; empty when none.
    QString demoBinderNamed(const QString& name)
    {
        for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
            if (value.toObject().value("name").toString() == name)
                return value.toObject().value("id").toString();
        }
        return QString();
    }
    // The demo user's chat with the member of `email`; empty when none.
    QString demoChatWith(const QString& email)
    {
        for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
            const QJsonObject board = value.toObject();
            const QJsonArray members = board.value("members").toArray();
            if (board.value("is_private").toBool() && members.size() == 2
                && (members.at(0).toObject().value("email").toString() == email || members.at(1).toObject().value("email").toString() == email))
                return board.value("id").toString();
        }
        return QString();
    }
    // The uploads the service holds with that comment.
    QList<QJsonObject> uploadsWithComment(const QString& comment)
    {
        QList<QJsonObject> found;
        for (const QJsonValue& v : m_control.result("driver.uploads").value("uploads").toArray()) {
            if (v.toObject().value("comment").toString() == comment)
                found << v.toObject();
        }
        return found;
    }
    // The users in the meet's roster.
    QStringList rosterOf(const QString& sessionKey)
    {
        QStringList ids;
        for (const QJsonValue& r : m_control.result("driver.roster", {{"session_key", sessionKey}}).value("roster").toArray())
            ids << r.toObject().value("user_id").toString();
        return ids;
    }

    // The screen.
    Screen screen() { return m_screen->snapshot(); }
    // The screen once `ready` holds for it, or the last one seen after `timeoutMs`.
    Screen waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000)
    {
        return m_screen->waitFor(ready, timeoutMs);
    }
    static AccessibleNode find(const Screen& nodes, const Match& match) { return RoadScreen::find(nodes, match); }
    // Clicks the element once it is on the screen; false when it never came.
    bool clickWhenShown(const Match& match, int timeoutMs = 30000) { return m_screen->clickWhenShown(match, timeoutMs); }
    QRect trayIcon() { return m_screen->trayIcon(m_desktop.trayArea()); }
    static Match named(const QString& role, const QString& name)
    {
        return [role, name](const AccessibleNode& n) { return n.role == role && n.name == name; };
    }
    // A top-level window by its title.
    static Match window(const QString& title)
    {
        return [title](const AccessibleNode& n) { return n.depth == 0 && n.name == title; };
    }
    static Match signInField(const QString& placeholder)
    {
        return [placeholder](const AccessibleNode& n) { return n.role == "text" && n.description == placeholder; };
    }

    // The popover is up: its options button shows.
    static bool popoverShown(const Screen& nodes) { return !find(nodes, named("button menu", QStringLiteral("\u2699"))).path.isEmpty(); }
    // The screen with the popover up, opened from the status item when it was
    // not; empty when it never came.
    Screen openPopover()
    {
        Screen nodes = screen();
        if (!popoverShown(nodes)) {
            m_driver.click(trayIcon().center());
            nodes = waitForScreen([](const Screen& s) { return popoverShown(s); });
        }
        return popoverShown(nodes) ? nodes : Screen();
    }
    // The popover's window of a screen that shows it.
    static Screen popoverWindow(const Screen& nodes)
    {
        return nodes.isEmpty() ? Screen() : AccessibleTree::inWindow(nodes, find(nodes, named("button menu", QStringLiteral("\u2699"))).window);
    }

    // The sign-in window once it shows both fields and "Log In".
    Screen signInWindow()
    {
        return waitForScreen([](const Screen& s) {
            return !find(s, signInField("Email Address")).path.isEmpty() && !find(s, signInField("Password")).path.isEmpty()
                && !find(s, named("push button", "Log In")).path.isEmpty();
        });
    }
    // Types `email` and `password` into the sign-in window and presses "Log In".
    void typeSignIn(const QString& email, const QString& password)
    {
        Screen nodes = signInWindow();
        const AccessibleNode address = find(nodes, signInField("Email Address"));
        const AccessibleNode secret = find(nodes, signInField("Password"));
        QVERIFY2(!address.path.isEmpty() && !secret.path.isEmpty(), "no sign-in window");
        // A window that is still settling may miss the first keys; a user would type again.
        for (int attempt = 0; attempt < 3 && find(nodes, signInField("Email Address")).text != email; ++attempt) {
            m_driver.selectAllAndType(address.extents.center(), email);
            nodes = waitForScreen([&](const Screen& s) { return find(s, signInField("Email Address")).text == email; }, 5000);
        }
        QCOMPARE(find(nodes, signInField("Email Address")).text, email);
        m_driver.selectAllAndType(secret.extents.center(), password);
        // The password field tells no one what it holds.
        nodes = screen();
        QVERIFY(!find(nodes, signInField("Password")).text.contains(password));
        m_driver.click(find(nodes, named("push button", "Log In")).extents.center());
    }
    // Signs in through the sign-in window and waits until it is gone.
    void signInThroughTheWindow(const QString& email, const QString& password)
    {
        typeSignIn(email, password);
        if (QTest::currentTestFailed())
            return;
        const Screen nodes = waitForScreen([](const Screen& s) { return find(s, signInField("Password")).path.isEmpty(); });
        QVERIFY2(find(nodes, signInField("Password")).path.isEmpty(), "the sign-in window stayed");
    }

    // In the save-to-binder window on the screen: types `comment`, goes on,
    // checks the binders titled `binders` in its list and saves; `timeoutMs`
    // for each binder's row and the Save button.
    void saveToBinders(const QString& comment, const QStringList& binders, int timeoutMs = 30000)
    {
        const Match saveWindow = window("Save to Binder");
        auto inSaveWindow = [&](const Screen& s) { return AccessibleTree::inWindow(s, find(s, saveWindow).window); };
        Screen nodes = screen();
        const AccessibleNode field = find(inSaveWindow(nodes), [](const AccessibleNode& n) { return n.role == "text"; });
        QVERIFY2(!field.path.isEmpty(), "no comment field");
        m_driver.click(field.extents.center());
        m_driver.type(comment);
        auto typed = [&](const AccessibleNode& n) { return n.text == comment; };
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), typed).path.isEmpty(); }, 10000);
        QVERIFY2(!find(inSaveWindow(nodes), typed).path.isEmpty(), "the comment did not arrive in its field");
        m_driver.click(find(inSaveWindow(nodes), named("push button", "Continue")).extents.center());
        for (const QString& title : binders) {
            auto row = [&](const AccessibleNode& n) { return n.name == title && n.extents.isValid(); };
            nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), row).path.isEmpty(); }, timeoutMs);
            QVERIFY2(!find(inSaveWindow(nodes), row).path.isEmpty(), qPrintable("the binder list has no " + title));
            m_driver.click(find(inSaveWindow(nodes), row).extents.center());
        }
        const Match save = named("push button", "Save");
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), save).path.isEmpty(); }, timeoutMs);
        QVERIFY2(!find(inSaveWindow(nodes), save).path.isEmpty(), "no Save button");
        m_driver.click(find(inSaveWindow(nodes), save).extents.center());
    }

    // Logout from the popover's options menu; the question's window, or
    // nothing (with the step that failed printed) when it never came.
    Screen askToLogout()
    {
        const Screen nodes = openPopover();
        if (nodes.isEmpty()) {
            qWarning("the status item opened no popover");
            return {};
        }
        m_driver.click(find(nodes, named("button menu", QStringLiteral("\u2699"))).extents.center());
        if (!clickWhenShown(named("menu item", "Logout"))) {
            qWarning("no Logout in the options menu");
            return {};
        }
        auto question = [](const AccessibleNode& n) { return n.shownText() == "Do you want to logout?"; };
        const Screen asked = waitForScreen([&](const Screen& s) { return !find(s, question).path.isEmpty(); });
        return find(asked, question).path.isEmpty() ? Screen() : AccessibleTree::inWindow(asked, find(asked, question).window);
    }

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_control;
    std::unique_ptr<RoadProgram> m_app;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    QString m_demoId;
    RoadSteps m_steps;
};
