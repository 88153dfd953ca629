// The preferences window opened from the application's menu, on an X server
// of its own: a shortcut recorded in it is a working hot key at once, a
// cleared one is gone, and one another program holds is shown as such.
#include "App/PZAppDelegate.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/UserDefaults.h"
#include "Preferences/PZPreferencesWindowController.h"

#include "Support/PrivateHome.h"
#include "Support/SpawnedServer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {
// Runs xdotool to its end, so the key goes through the X server as a real press and can trigger a
// grab made on the root window. A QTest key click goes straight to a widget and would bypass that.
// A program that cannot start, runs past ten seconds or exits with a code other than zero gives
// false.
bool pressKeys(const QString& combination)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("key"), combination});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Another program on the same display holding a key combination.
class OtherClient {
public:
    // A null display name makes xcb read DISPLAY, so this joins the same server as the application
    // but as a separate client.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    // Turns the keysym into a keycode, since X grabs work on keycodes, and takes the first code
    // when several keys produce the same symbol.
    bool grab(quint32 keysym, quint16 modifiers)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        // The checked request waits for the server's verdict, so the grab is already in force when
        // this returns. A combination some other client holds comes back as an error.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        // Code 0 means that no key gives the symbol, which counts as failure whatever the server
        // answered.
        const bool ok = code && !error;
        free(error);
        return ok;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

// Replaces the four shortcut actions with a note of their names, so a hot key can be seen to fire
// without a real capture, upload or meeting starting.
class RecordingDelegate : public PZAppDelegate {
public:
    void clipRectangleScreen() override { calls << QStringLiteral("clip"); }
    void recordScreen() override { calls << QStringLiteral("record"); }
    void uploadFile() override { calls << QStringLiteral("upload"); }
    void openMeetModule() override { calls << QStringLiteral("meet"); }
    // Keeps order and repeats, so comparing it with a one-word list also proves that the action
    // ran just once.
    QStringList calls;
};
}  // namespace

class tst_PreferencesHotKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Stored shortcuts and registered hot keys are shared by the whole process, so both are
        // emptied before each case.
        for (const QString& key : PZPreferencesWindowController::shortcutKeys())
            UserDefaults::standardUserDefaults()->removeObjectForKey(key);
        HotKeyCenter::sharedCenter()->unregisterAll();
    }

    void aRecordedShortcutWorksAtOnceAndClearedItIsGone()
    {
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        delegate.preferencesMenuClick();
        PZPreferencesWindowController* window = delegate.preferencesWindowController();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->selectTab(PZPreferencesRules::Tab::Shortcuts);
        ShortcutRecorder* clip = window->recorders.value(QStringLiteral("clipScreen"));
        clip->setFocus();
        // Sent directly to the recorder, so no hot key is involved in the recording itself.
        QTest::keyClick(clip, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        // While a recorder has the focus, keys are recorded, not acted on.
        window->tabView->setFocus();
        QTRY_VERIFY(!clip->hasFocus());
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        // xdotool may be done before this process has read the key event, so the list is polled
        // while the event loop runs.
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});

        clip->clear();
        QVERIFY(!UserDefaults::standardUserDefaults()->hasKey(QStringLiteral("clipScreen")));
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        QVERIFY(pressKeys(QStringLiteral("ctrl+alt+k")));
        // A call that must not come cannot be polled for; the pause gives a stray one time to
        // arrive before the list is compared again.
        QTest::qWait(300);
        QCOMPARE(delegate.calls, QStringList{"clip"});

        // The menu item reuses the open window; closing it lets it go.
        delegate.preferencesMenuClick();
        QCOMPARE(delegate.preferencesWindowController(), window);
        window->close();
        QCOMPARE(delegate.preferencesWindowController(), nullptr);
    }

    void aCombinationHeldElsewhereIsShown()
    {
        // Declared before the delegate and so destroyed after it: the grab lasts for the whole
        // case, and the server drops it when the connection closes.
        OtherClient other;
        // For Latin letters the keysym equals the character code, so 'j' can be passed as it is.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        RecordingDelegate delegate;
        delegate.setupShortcuts();
        delegate.preferencesMenuClick();
        PZPreferencesWindowController* window = delegate.preferencesWindowController();
        QVERIFY(window);
        window->selectTab(PZPreferencesRules::Tab::Shortcuts);
        QLabel* note = window->shortcutNotes.value(QStringLiteral("recordScreen"));
        QVERIFY(note->isHidden());
        ShortcutRecorder* record = window->recorders.value(QStringLiteral("recordScreen"));
        record->setFocus();
        QTest::keyClick(record, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), delegate.hotKeyProblems().value(QStringLiteral("recordScreen")));
        // A key without a problem would give an empty string on both sides of the comparison
        // above, so the text itself is checked too.
        QVERIFY(!note->text().isEmpty());
    }
};

int main(int argc, char** argv)
{
    PrivateHome home;
    // Written out instead of using QTEST_MAIN because the display has to run before QApplication
    // connects to it. Locals are destroyed in reverse order, so the application also goes before
    // its server.
    SpawnedServer display;
    QString error;
    if (!startTestDisplay(display, &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    tst_PreferencesHotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferences_hotkeys.moc"
