// The four global hot keys of the shell on an X server of its own: a stored
// shortcut reaches its action when pressed anywhere, follows changes of the
// user defaults, stays one grab per key over repeated sign-ins, and a
// combination another program holds is reported.
#include "App/PZAppDelegate.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/UserDefaults.h"

#include "Support/PrivateHome.h"
#include "Support/HotKeys/CountingShell.h"
#include "Support/HotKeys/OtherKeyClient.h"
#include "Support/PrivateDisplay.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

// Stores key combinations in the user defaults, lets a CountingShell bind them through
// setupShortcuts(), has OtherKeyClient press them and reads from delegate.calls which actions ran.
// HotKeyCenter and UserDefaults are shared by the whole process, so init() empties both between
// tests, while the shell is a local of its test. Changes made to the defaults after
// setupShortcuts() are expected to reach the bindings and the menu without a second call. main
// starts the X display before the QApplication, which connects to it.
class tst_ShellHotKeys : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so a row starts with no stored
    // shortcut and no hot key from the row before.
    void init()
    {
        for (const char* key : {"clipScreen", "meet", "recordScreen", "uploadFile"})
            UserDefaults::standardUserDefaults()->removeObjectForKey(QString::fromLatin1(key));
        HotKeyCenter::sharedCenter()->unregisterAll();
    }

    void eachShortcutReachesItsAction_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("action");
        // The rows can share one combination because just one of the four keys is stored at a
        // time. A press that reached the wrong action would put another name in calls.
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
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), key);
        CountingShell delegate;
        delegate.setupShortcuts();
        // Three of the four keys have nothing stored in this test, so this also shows that an
        // unset shortcut is not reported as a problem.
        QVERIFY(delegate.hotKeyProblems().isEmpty());
        QVERIFY(HotKeyCenter::sharedCenter()->hasHotKey(key));
        QVERIFY(OtherKeyClient::pressKeys(pressed));
        // The key press comes back through the X server and the event loop, hence the retrying
        // compare. The whole list is compared, so an extra action fails as well.
        QTRY_COMPARE(delegate.calls, QStringList{action});
    }

    void shortcutsFollowTheDefaults()
    {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        CountingShell delegate;
        delegate.setupShortcuts();
        QCOMPARE(delegate.captureScreenMenuItem()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));

        // Recorded anew in the preferences: the old combination is let go at once.
        defaults->setObject(QStringLiteral("Ctrl+Alt+L"), QStringLiteral("clipScreen"));
        // Compared without waiting: the center must already hold the new combination when
        // setObject() returns.
        QCOMPARE(HotKeyCenter::sharedCenter()->shortcut(QStringLiteral("clipScreen")),
                 QKeySequence(QStringLiteral("Ctrl+Alt+L")));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+k")));
        // That nothing happens cannot be polled for, so the event loop gets 300 ms in which a
        // wrongly kept grab would show itself.
        QTest::qWait(300);
        QVERIFY(delegate.calls.isEmpty());
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+l")));
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});

        // Cleared: no hot key any more.
        defaults->removeObjectForKey(QStringLiteral("clipScreen"));
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+l")));
        QTest::qWait(300);
        // The one call is the "clip" from the earlier Ctrl+Alt+L press; the press after clearing
        // added nothing.
        QCOMPARE(delegate.calls.size(), 1);
    }

    void repeatedSignInsKeepOneHotKeyPerShortcut()
    {
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+U"), QStringLiteral("uploadFile"));
        CountingShell delegate;
        // Three calls on one shell stand for three sign-ins. The second and third must replace or
        // keep the first binding, not add to it.
        delegate.setupShortcuts();
        delegate.setupShortcuts();
        delegate.setupShortcuts();
        QCOMPARE(HotKeyCenter::sharedCenter()->identifiers(), QStringList{"uploadFile"});
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+u")));
        QTRY_COMPARE(delegate.calls, QStringList{"upload"});
        // The compare above returns at the first "upload". A doubled binding could deliver its
        // second call a moment later, so wait before counting again.
        QTest::qWait(300);
        QCOMPARE(delegate.calls.size(), 1);
    }

    // The menu names a key beside an item only while that key is bound.
    void theMenuShowsOnlyABoundKey()
    {
        OtherKeyClient other;
        // Taken before setupShortcuts(), since the X server refuses a key grab that another client
        // already holds.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(QStringLiteral("Ctrl+Alt+J"), QStringLiteral("recordScreen"));
        defaults->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        CountingShell delegate;
        delegate.setupShortcuts();
        QCOMPARE(delegate.captureScreenMenuItem()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        // Held by another program: not bound, not shown.
        QCOMPARE(delegate.recordScreenMenuItem()->shortcut(), QKeySequence());
        // Cleared: gone from the menu too.
        defaults->removeObjectForKey(QStringLiteral("clipScreen"));
        QCOMPARE(delegate.captureScreenMenuItem()->shortcut(), QKeySequence());
        // Nothing was ever stored for uploadFile, so its item has no key from the start.
        QCOMPARE(delegate.uploadFileMenuItem()->shortcut(), QKeySequence());
    }

    // A bare key stored by an earlier run is not grabbed from the whole desktop.
    void aStoredBareKeyIsNotGrabbed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("Escape") << "Esc";
        QTest::newRow("a letter") << "A";
        // Shift alone does not make a combination fit for grabbing: a global Shift+A would swallow
        // the capital A typed in other programs.
        QTest::newRow("Shift and a letter") << "Shift+A";
    }

    void aStoredBareKeyIsNotGrabbed()
    {
        QFETCH(QString, stored);
        UserDefaults::standardUserDefaults()->setObject(stored, QStringLiteral("clipScreen"));
        CountingShell delegate;
        delegate.setupShortcuts();
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        // The refusal is not silent: the problem is listed under the key's name with a text, as
        // for a combination held elsewhere.
        QVERIFY(!delegate.hotKeyProblems().value(QStringLiteral("clipScreen")).isEmpty());
        QCOMPARE(delegate.captureScreenMenuItem()->shortcut(), QKeySequence());
    }

    void aCombinationHeldElsewhereIsReported()
    {
        OtherKeyClient other;
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+J"), QStringLiteral("recordScreen"));
        UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        CountingShell delegate;
        delegate.setupShortcuts();
        QVERIFY(delegate.hotKeyProblems().contains(QStringLiteral("recordScreen")));
        // Being listed is not enough; the entry must also carry a text.
        QVERIFY(!delegate.hotKeyProblems().value(QStringLiteral("recordScreen")).isEmpty());
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("recordScreen")));
        // The other shortcuts are not held back by it.
        QVERIFY(!delegate.hotKeyProblems().contains(QStringLiteral("clipScreen")));
        // Pressing the free combination shows that clipScreen is really bound after the failure of
        // recordScreen, beyond being absent from the problems.
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+k")));
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});
    }
};

int main(int argc, char** argv)
{
    // Declared before the application and so destroyed after it: the X server has to outlast the
    // client connected to it.
    PrivateDisplay display;
    if (!display.start())
        return 1;
    QApplication app(argc, argv);
    tst_ShellHotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ShellHotKeys.moc"
