// The preferences window opened from the application's menu, on an X server
// of its own: a shortcut recorded in it is a working hot key at once, a
// cleared one is gone, one another program holds is shown as such, and Escape
// or the Close keys close the window.
#include "App/PZAppDelegate.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/UserDefaults.h"
#include "Preferences/PZPreferencesWindowController.h"

#include "Support/PrivateHome.h"
#include "Support/HotKeys/CountingShell.h"
#include "Support/HotKeys/OtherKeyClient.h"
#include "Support/PrivateDisplay.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QtTest>

#include <xcb/xcb.h>

// Drives the preferences window through a CountingShell that each test builds for itself: the menu
// click opens the window, a recorder takes a key, and the result is read from the stored defaults,
// the hot key centre and the shell's list of calls. Keys meant for a recorder mostly go straight
// to the widget with QTest, while keys meant to act as hot keys or to close the window are pressed
// through OtherKeyClient. The defaults and the hot key centre are shared by the whole process, so
// init empties both before each test and each data row.
class tst_PreferencesHotKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Removing the stored keys comes on top of unregistering: a shortcut left in the defaults
        // could be registered again by the next setupShortcuts.
        for (const QString& key : PZPreferencesWindowController::shortcutKeys())
            UserDefaults::standardUserDefaults()->removeObjectForKey(key);
        HotKeyCenter::sharedCenter()->unregisterAll();
    }

    void aRecordedShortcutWorksAtOnceAndClearedItIsGone()
    {
        CountingShell delegate;
        delegate.setupShortcuts();
        delegate.preferencesMenuClick();
        PZPreferencesWindowController* window = delegate.preferencesWindowController();
        QVERIFY(window);
        // The window has to be on screen before its recorders can be given the focus and keys.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->selectTab(PZPreferencesRules::Tab::Shortcuts);
        ShortcutRecorder* clip = window->recorders.value(QStringLiteral("clipScreen"));
        clip->setFocus();
        QTest::keyClick(clip, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // Checked without waiting: the shortcut is registered by the time the key press has been
        // handled, with no Apply step.
        QVERIFY(HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        // While a recorder has the focus, keys are recorded, not acted on.
        window->tabView->setFocus();
        QTRY_VERIFY(!clip->hasFocus());
        // QTest::keyClick would hand the event to one widget and pass the global hot key by, so
        // the press comes from outside.
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+k")));
        // Comparing the whole list also shows that one press makes one call.
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});

        clip->clear();
        // Clearing removes the entry from the defaults; an empty value left behind would fail
        // here.
        QVERIFY(!UserDefaults::standardUserDefaults()->hasKey(QStringLiteral("clipScreen")));
        QVERIFY(!HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+k")));
        // That nothing happens cannot be polled for, so the hot key gets a fixed time in which it
        // could still fire. The list must then hold the one earlier call.
        QTest::qWait(300);
        QCOMPARE(delegate.calls, QStringList{"clip"});

        // The menu item reuses the open window; closing it lets it go.
        delegate.preferencesMenuClick();
        QCOMPARE(delegate.preferencesWindowController(), window);
        window->close();
        // The shell forgets the window as soon as close returns, so no wait is needed.
        QCOMPARE(delegate.preferencesWindowController(), nullptr);
    }

    // A global hot key takes its key from every program: a bare key is not
    // recorded and the field's note says why, Escape leaves the recording with
    // the old shortcut, Backspace and Delete clear it, a function key or Print
    // may stand alone.
    void onlyACombinationIsRecorded_data()
    {
        // Each row starts from a stored Ctrl+Alt+K. "stored" is what must be there after the
        // press: the old one if the key is refused or cancelled, empty if cleared, else the new
        // one.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("note");  // the field's note after the press
        // Compared in full with the note on screen, so a change to the wording there has to be
        // made here too.
        const QString rule = QStringLiteral("A shortcut needs Ctrl, Alt or Super, unless it is a function key or Print.");
        QTest::newRow("Escape keeps the old one") << int(Qt::Key_Escape) << 0 << "Ctrl+Alt+K"
                                                  << "";
        QTest::newRow("a bare letter") << int(Qt::Key_A) << 0 << "Ctrl+Alt+K"
                                       << "A is not taken. " + rule;
        QTest::newRow("Shift and a letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "Ctrl+Alt+K"
                                            << "Shift+A is not taken. " + rule;
        QTest::newRow("a bare Return") << int(Qt::Key_Return) << 0 << "Ctrl+Alt+K"
                                       << "Return is not taken. " + rule;
        QTest::newRow("Backspace clears it") << int(Qt::Key_Backspace) << 0 << ""
                                             << "";
        QTest::newRow("Delete clears it") << int(Qt::Key_Delete) << 0 << ""
                                          << "";
        QTest::newRow("a function key alone") << int(Qt::Key_F7) << 0 << "F7"
                                              << "";
        QTest::newRow("Print alone") << int(Qt::Key_Print) << 0 << "Print"
                                     << "";
        // Qt calls the Super key Meta, in the modifier as well as in the text of the sequence.
        QTest::newRow("Super and a letter") << int(Qt::Key_J) << int(Qt::MetaModifier) << "Meta+J"
                                            << "";
        // With a modifier Escape is an ordinary key to record and no longer cancels. Qt writes it
        // "Esc" in a sequence.
        QTest::newRow("Ctrl and Escape") << int(Qt::Key_Escape) << int(Qt::ControlModifier) << "Ctrl+Esc"
                                         << "";
    }

    void onlyACombinationIsRecorded()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, stored);
        QFETCH(QString, note);
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        // The value comes first, then the key. It is stored before setupShortcuts so that the old
        // shortcut is already in use when the recording starts.
        defaults->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        CountingShell delegate;
        delegate.setupShortcuts();
        delegate.preferencesMenuClick();
        PZPreferencesWindowController* window = delegate.preferencesWindowController();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->selectTab(PZPreferencesRules::Tab::Shortcuts);
        ShortcutRecorder* clip = window->recorders.value(QStringLiteral("clipScreen"));
        clip->setFocus();
        QTRY_VERIFY(clip->hasFocus());
        QLabel* shownNote = window->shortcutNotes.value(QStringLiteral("clipScreen"));
        // The note starts out hidden, so if it is visible later, the key press brought it up.
        QVERIFY(shownNote->isHidden());
        QTest::keyClick(clip, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Lets the event loop run, so that work put off by the key press is done before the
        // results are read.
        QTest::qWait(50);
        // The defaults, the recorder and the hot key centre each hold the shortcut, and all three
        // have to agree. After Backspace each gives an empty sequence.
        QCOMPARE(HotKeyCenter::shortcutFromValue(defaults->objectForKey(QStringLiteral("clipScreen"))), QKeySequence(stored));
        QCOMPARE(clip->keySequence(), QKeySequence(stored));
        QCOMPARE(HotKeyCenter::sharedCenter()->shortcut(QStringLiteral("clipScreen")), QKeySequence(stored));
        QVERIFY(delegate.hotKeyProblems().isEmpty());
        // A key not taken says why in the field's note; one taken leaves it empty.
        QCOMPARE(shownNote->isVisible(), !note.isEmpty());
        // For a bare A the text is "A is not taken. " followed by the rule; for a key that is
        // taken it is empty.
        QCOMPARE(shownNote->text(), note);
        // The window stays; Escape ended only the recording.
        QVERIFY(window->isVisible());
        // Escape alone gives up the focus; Ctrl+Escape is a recorded shortcut and is left out of
        // this check.
        if (key == Qt::Key_Escape && !modifiers)
            QVERIFY(!clip->hasFocus());
        window->close();
    }

    // Print, the key of taking the screen, works alone as a hot key.
    void printAloneIsAWorkingHotKey()
    {
        CountingShell delegate;
        delegate.setupShortcuts();
        delegate.preferencesMenuClick();
        PZPreferencesWindowController* window = delegate.preferencesWindowController();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->selectTab(PZPreferencesRules::Tab::Shortcuts);
        ShortcutRecorder* clip = window->recorders.value(QStringLiteral("clipScreen"));
        clip->setFocus();
        // No modifier is passed, which the rule for recording allows for Print and the function
        // keys.
        QTest::keyClick(clip, Qt::Key_Print);
        QVERIFY(HotKeyCenter::sharedCenter()->hasHotKey(QStringLiteral("clipScreen")));
        window->tabView->setFocus();
        // The recorder has to lose the focus first, or it would record the next press instead of
        // letting it act.
        QTRY_VERIFY(!clip->hasFocus());
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("Print")));
        QTRY_COMPARE(delegate.calls, QStringList{"clip"});
        window->close();
    }

    void aCombinationHeldElsewhereIsShown()
    {
        OtherKeyClient other;
        // X lets one client at a time grab a key combination, so the later grab by the application
        // is refused. XCB_MOD_MASK_1 is where Alt usually sits. The object lives to the end of the
        // test and holds the grab for as long.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        CountingShell delegate;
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
        // The window shows the shell's own text for the problem, so both have to come from the
        // same place.
        QCOMPARE(note->text(), delegate.hotKeyProblems().value(QStringLiteral("recordScreen")));
        QVERIFY(!note->text().isEmpty());
    }

    void theCloseKeysCloseTheWindow_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("inRecorder");
        // The second column says whether a recorder has the focus when the key is pressed.
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Close") << "ctrl+w" << false;
        // A recorder with the focus takes them as the shortcut it records.
        QTest::newRow("Close in a recorder") << "ctrl+w" << true;
    }

    void theCloseKeysCloseTheWindow()
    {
        QFETCH(QString, keys);
        QFETCH(bool, inRecorder);
        CountingShell delegate;
        delegate.preferencesMenuClick();
        // A QPointer turns null when the window is deleted, so it can still be asked after
        // closing, where a plain pointer would dangle.
        QPointer<PZPreferencesWindowController> window = delegate.preferencesWindowController();
        QVERIFY(window);
        window->activateWindow();
        // The keys pressed below go to whichever window has the keyboard, so this one must be
        // active first.
        QVERIFY(QTest::qWaitForWindowActive(window));
        ShortcutRecorder* meet = window->recorders.value(QStringLiteral("meet"));
        if (inRecorder) {
            window->selectTab(PZPreferencesRules::Tab::Shortcuts);
            meet->setFocus();
            QTRY_VERIFY(meet->hasFocus());
        } else {
            window->tabView->setFocus();
            QTRY_VERIFY(window->tabView->hasFocus());
        }
        QVERIFY(OtherKeyClient::pressKeys(keys));
        if (inRecorder) {
            // The recorder gets the key before the window's Close shortcut does, so Ctrl+W is
            // recorded and the window stays open.
            QTRY_COMPARE(meet->keySequence(), QKeySequence(QStringLiteral("Ctrl+W")));
            QVERIFY(window->isVisible());
            QCOMPARE(delegate.preferencesWindowController(), window.data());
        } else {
            // Closing may hide the window before it is deleted; either state counts as closed.
            QTRY_VERIFY(!window || !window->isVisible());
            QCOMPARE(delegate.preferencesWindowController(), nullptr);
        }
    }
};

// The private display has to be running before QApplication connects to one, and it outlives the
// application because it is declared first. Hot keys grabbed here stay off the user's own screen.
int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!display.start())
        return 1;
    QApplication app(argc, argv);
    tst_PreferencesHotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PreferencesHotKeys.moc"
