// The four global hot keys of the shell on an X server of its own: a stored
// shortcut reaches its action when pressed anywhere, follows changes of the
// user defaults, stays one grab per key over repeated sign-ins, and a
// combination another program holds is reported.
#include "App/PZAppDelegate.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/UserDefaults.h"

#include "Support/PrivateHome.h"
#include "Support/SpawnedServer.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Runs xdotool, which sends the keys to the display named in the environment. Returns false if the
// tool cannot start, exits with an error or takes over 10 seconds. True means the keys were sent,
// not that an action has run: the wait here does not run the application's event loop, so callers
// follow up with QTRY_COMPARE or qWait.
bool pressKeys(const QString& combination)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Another program on the same display that holds a key combination.
class OtherClient {
public:
    // A null display name makes xcb read DISPLAY, so the test display must be running by then. A
    // connection of its own makes this a separate client to the X server, although it lives in the
    // same process.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // The root window of the first screen. A key grabbed there is caught whichever window
        // below it has the focus.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    // Closing the connection releases its grabs, so the object has to stay alive as long as a test
    // needs the combination held.
    ~OtherClient() { xcb_disconnect(m_connection); }
    // Looks up the key that produces the keysym, then asks the server for a passive grab with
    // exactly these modifiers. Returns true once the server has accepted it.
    bool grab(quint32 keysym, quint16 modifiers)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // The lookup gives null when no key produces the keysym. Code 0 then stands for no key and
        // makes the result false, whatever the server answers.
        const xcb_keycode_t code = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        // Waits for the server's verdict, so the grab is in force on return. The result is null on
        // success, otherwise an allocated error that the caller has to free.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const bool ok = code && !error;
        free(error);
        return ok;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// The capture and upload controllers come later; here their actions are counted.
class RecordingDelegate : public PZAppDelegate {
public:
    // These four overrides replace the real actions, so a hot key leaves just a name behind. The
    // names must match the "action" column of the test data.
    void clipRectangleScreen() override { calls << QStringLiteral("clip"); }
    void recordScreen() override { calls << QStringLiteral("record"); }
    void uploadFile() override { calls << QStringLiteral("upload"); }
    void openMeetModule() override { calls << QStringLiteral("meet"); }
    // One entry per call, in the order of the calls, so tests can check both which action ran and
    // how often.
    QStringList calls;
};

}  // namespace

class tst_ShellHotKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        for (const char* key : {"clipScreen", "meet", "recordScreen", "uploadFile"})
            UserDefaults::standardUserDefaults()->removeObjectForKey(QString::fromLatin1(key));
        // The center outlives the shells, so a binding left in it would show up in a later test's
        // identifiers().
        HotKeyCenter::sharedCenter()->unregisterAll();
    }

    void eachShortcutReachesItsAction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("action");
        QTest::newRow("clipScreen") << "clipScreen"
                                    << "ctrl+alt+k"
                                    << "clip";
        QTest::newRow("recordScreen") << "recordScreen"
                                      << "ctrl+alt+k"
                                      << "record";
        QTest::newRow("uploadFile") << "uploadFile"
                                    << "ctrl+alt+k"
                                    << "upload";
        // The meet key opens the meet module (which does nothing while signed out).
        QTest::newRow("meet") << "meet"
                              << "ctrl+alt+k"
                              << "meet";
    }

    void eachShortcutReachesItsAction()
    {
        QFETCH(QString, key);
        QFETCH(QString, pressed);
        QFETCH(QString, action);
        // Stored before setupShortcuts() runs, which is what binds it. The same combination is
        // written in two forms: this one for the defaults, the lower-case one for xdotool.
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), key);
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        QVERIFY(delegate.hotKeyProblems().isEmpty());
        QVERIFY(HotKeyCenter::sharedCenter()->hasHotKey(key));
        QVERIFY(pressKeys(pressed));
        QTRY_COMPARE(delegate.calls, QStringList{action});
    }

    void shortcutsFollowTheDefaults()
    {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        QCOMPARE(delegate.captureScreenMenuItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));

        // Recorded anew in the preferences: the old combination is let go at once.
        defaults->setObject(QStringLiteral("Ctrl+Alt+L"), QStringLiteral("clipScreen"));
        // The rebinding must be complete when setObject() returns; no event loop runs in between.
        QCOMPARE(HotKeyCenter::sharedCenter()->shortcut(QStringLiteral("clipScreen")),
                 QKeySequence(QStringLiteral("Ctrl+Alt+L")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QTest::qWait(300);
        QVERIFY(delegate.calls.isEmpty());
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+l")));
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});

        // Cleared: no hot key any more.
        defaults->removeObjectForKey(QStringLiteral("clipScreen"));
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+l")));
        QTest::qWait(300);
        // Still the single "clip" from before clearing: the press just made reached no action.
        QCOMPARE(delegate.calls.size(), 1);
    }

    void repeatedSignInsKeepOneHotKeyPerShortcut()
    {
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+U"), QStringLiteral("uploadFile"));
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        delegate.setupShortcuts();
        delegate.setupShortcuts();
        // The list must hold this one name, which rules out both a duplicate and a binding for a
        // key with nothing stored.
        QCOMPARE(HotKeyCenter::sharedCenter()->identifiers(), QStringList{"uploadFile"});
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+u")));
        QTRY_COMPARE(delegate.calls, QStringList{"upload"});
        QTest::qWait(300);
        QCOMPARE(delegate.calls.size(), 1);
    }

    void aCombinationHeldElsewhereIsReported()
    {
        OtherClient other;
        // Latin-1 keysyms equal their character codes, so 'j' is 0x6a. Control (4) and Mod1 (8),
        // usually Alt, combine to 12, the same keys as Ctrl+Alt+J below.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+J"), QStringLiteral("recordScreen"));
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        QVERIFY(delegate.hotKeyProblems().contains(QStringLiteral("recordScreen")));
        QVERIFY(!delegate.hotKeyProblems().value(QStringLiteral("recordScreen")).isEmpty());
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("recordScreen")));
        // The other shortcuts are not held back by it.
        QVERIFY(!delegate.hotKeyProblems().contains(QStringLiteral("clipScreen")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});
    }
};

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the application goes before the display it is
    // connected to, and the display before the home folder.
    PrivateHome home;
    SpawnedServer display;
    QString error;
    // Without a display the QApplication below could not connect, so print the reason and end with
    // a failure code.
    if (!startTestDisplay(display, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    tst_ShellHotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell_hotkeys.moc"
