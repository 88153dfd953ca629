/*
 * Registers hot keys with a HotKeyCenter on an X11 server and presses them through OtherKeyClient,
 * which also plays the other program that competes for a combination. Handlers bump local
 * counters, and the tests wait for those counters because presses arrive through the event loop.
 * Further tests cover refused registrations, with the error text they give, and the conversion
 * between stored values and shortcuts. All tests share one center, emptied after each of them.
 */
#include "Platform/HotKeyCenter.h"

#include "Support/HotKeys/OtherKeyClient.h"
#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

class tst_HotKeyCenter : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this after each test, also after a failed one. The handlers hold references to
    // locals of the test that just returned, so none may stay registered.
    void cleanup()
    {
        m_center.unregisterAll();
    }

    void isAvailableOnX11()
    {
        QVERIFY2(m_center.isAvailable(), qPrintable(m_center.unavailableReason()));
    }

    void pressedCombinationReachesItsHandler_data()
    {
        // `stored` is the text shortcutFromValue parses, `typed` the same combination in the names
        // pressKeys takes: Meta becomes super and / becomes slash.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("ctrl+shift+letter") << "Ctrl+Shift+K"
                                           << "ctrl+shift+k";
        QTest::newRow("alt+digit") << "Alt+5"
                                   << "alt+5";
        QTest::newRow("meta+function key") << "Meta+F8"
                                           << "super+F8";
        QTest::newRow("ctrl+alt+punctuation") << "Ctrl+Alt+/"
                                              << "ctrl+alt+slash";
    }

    void pressedCombinationReachesItsHandler()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        int clip = 0, meet = 0;
        QString error;
        const QKeySequence shortcut = HotKeyCenter::shortcutFromValue(stored);
        QVERIFY2(m_center.registerHotKey(
                     QStringLiteral("clipScreen"), shortcut, [&] { ++clip; }, &error),
                 qPrintable(error));
        // A second hot key shows that a press is matched to its own handler: clip reaches 1 while
        // meet stays 0.
        QVERIFY2(m_center.registerHotKey(
                     QStringLiteral("meet"), QKeySequence(QStringLiteral("Ctrl+Shift+M")),
                     [&] { ++meet; }, &error),
                 qPrintable(error));
        QVERIFY(OtherKeyClient::pressKeys(typed));
        QTRY_COMPARE(clip, 1);
        QCOMPARE(meet, 0);
    }

    void modifiersMustMatchExactly()
    {
        int clip = 0;
        QVERIFY(m_center.registerHotKey(QStringLiteral("clipScreen"), QKeySequence(QStringLiteral("Ctrl+Shift+K")),
                                        [&] { ++clip; }));
        // The same key with a further or a missing modifier is not the hot key.
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+k")));
        // The two wrong combinations go first. If either one matched, clip would end at 2 or 3
        // instead of 1.
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+shift+k")));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+shift+k")));
        QTRY_COMPARE(clip, 1);
        // QTRY_COMPARE returns as soon as the count is 1, so a late extra call would slip past
        // without this pause.
        QTest::qWait(200);
        QCOMPARE(clip, 1);
    }

    void worksWithLockKeysOn_data()
    {
        QTest::addColumn<QString>("lockKey");
        QTest::addColumn<int>("lockMask");
        // The mask is the modifier bit the server reports while the lock is on. X counts locks as
        // modifiers, so a grab for plain Ctrl+Alt+U does not match a press made with NumLock on.
        QTest::newRow("NumLock") << "Num_Lock" << int(XCB_MOD_MASK_2);
        QTest::newRow("CapsLock") << "Caps_Lock" << int(XCB_MOD_MASK_LOCK);
    }

    void worksWithLockKeysOn()
    {
        QFETCH(QString, lockKey);
        QFETCH(int, lockMask);
        int upload = 0;
        QVERIFY(m_center.registerHotKey(QStringLiteral("uploadFile"), QKeySequence(QStringLiteral("Ctrl+Alt+U")),
                                        [&] { ++upload; }));
        OtherKeyClient probe;
        QVERIFY(OtherKeyClient::pressKeys(lockKey));
        // The combination must not be pressed until the server reports the lock, or the test could
        // pass with the lock still off.
        QTRY_VERIFY(probe.modifierState() & lockMask);
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+u")));
        QTRY_COMPARE(upload, 1);
        // Locks toggle and their state belongs to the server, so a second press turns this one off
        // again; otherwise it would still be on in the following tests.
        QVERIFY(OtherKeyClient::pressKeys(lockKey));
        QTRY_VERIFY(!(probe.modifierState() & lockMask));
    }

    void unregisteredKeyIsReleased()
    {
        int record = 0;
        QVERIFY(m_center.registerHotKey(QStringLiteral("recordScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+R")),
                                        [&] { ++record; }));
        QVERIFY(m_center.unregisterHotKey(QStringLiteral("recordScreen")));
        QVERIFY(!m_center.hasHotKey(QStringLiteral("recordScreen")));
        // Removing an identifier that is no longer there returns false.
        QVERIFY(!m_center.unregisterHotKey(QStringLiteral("recordScreen")));
        // Another program can take it now, and pressing it no longer reaches us.
        OtherKeyClient other;
        // X refuses a grab on a combination another client holds, so success here proves the
        // center let go. Mod1 is the Alt bit.
        QVERIFY(other.grab('r', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+r")));
        QTest::qWait(200);
        QCOMPARE(record, 0);
    }

    // The handlers add 1 and 10, so the sum tells who ran: 10 means the new key alone, 1 the old
    // one alone, 11 both.
    void reRegisteringAnIdentifierReplacesItsKey()
    {
        int clip = 0;
        QVERIFY(m_center.registerHotKey(QStringLiteral("clipScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+1")),
                                        [&] { clip += 1; }));
        QVERIFY(m_center.registerHotKey(QStringLiteral("clipScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+2")),
                                        [&] { clip += 10; }));
        QCOMPARE(m_center.identifiers(), QStringList{QStringLiteral("clipScreen")});
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+1")));
        QVERIFY(OtherKeyClient::pressKeys(QStringLiteral("ctrl+alt+2")));
        QTRY_COMPARE(clip, 10);
        QTest::qWait(200);
        QCOMPARE(clip, 10);
    }

    // The other client holds only Ctrl+Alt+J without locks. The lock variants are separate grabs
    // that the center can still win, so a refused registration has to undo those as well.
    void combinationHeldByAnotherProgramIsAConflict()
    {
        OtherKeyClient other;
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        QString error;
        QVERIFY(!m_center.registerHotKey(
            QStringLiteral("meet"), QKeySequence(QStringLiteral("Ctrl+Alt+J")), [] {},
            &error));
        QVERIFY2(error.contains(QLatin1String("another program")), qPrintable(error));
        QVERIFY(!m_center.hasHotKey(QStringLiteral("meet")));
        // The variants that could be grabbed were given back.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
        // Would fail if the center had kept its CapsLock variant after the refusal.
        QVERIFY(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    }

    // Here the holder is the center itself, so the error names the identifier that owns the key,
    // and that earlier registration survives.
    void combinationOfAnotherIdentifierIsAConflict()
    {
        QVERIFY(m_center.registerHotKey(QStringLiteral("meet"), QKeySequence(QStringLiteral("Ctrl+Alt+M")), [] {}));
        QString error;
        QVERIFY(!m_center.registerHotKey(
            QStringLiteral("clipScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+M")),
            [] {}, &error));
        QVERIFY2(error.contains(QLatin1String("meet")), qPrintable(error));
        QVERIFY(m_center.hasHotKey(QStringLiteral("meet")));
    }

    void unusableShortcutsAreRefused_data()
    {
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("empty") << QKeySequence();
        // A valid, non-empty QKeySequence, so it gets past a check for emptiness and has to be
        // refused for its key.
        QTest::newRow("no key for it") << QKeySequence(Qt::CTRL | Qt::Key_LaunchMail);
    }

    void unusableShortcutsAreRefused()
    {
        QFETCH(QKeySequence, shortcut);
        QString error;
        QVERIFY(!m_center.registerHotKey(
            QStringLiteral("clipScreen"), shortcut, [] {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void storedForm_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("absent") << QVariant() << QKeySequence();
        // A variant holding nullptr is valid but null, unlike the invalid QVariant of the row
        // above; both must give an empty shortcut.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << QKeySequence();
        QTest::newRow("empty text") << QVariant(QString()) << QKeySequence();
        QTest::newRow("text") << QVariant(QStringLiteral("Ctrl+Shift+K"))
                              << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
    }

    void storedForm()
    {
        QFETCH(QVariant, value);
        QFETCH(QKeySequence, shortcut);
        QCOMPARE(HotKeyCenter::shortcutFromValue(value), shortcut);
        // Writing the shortcut out and reading it back must give the same one. Rows with an empty
        // shortcut skip this round trip.
        if (!shortcut.isEmpty())
            QCOMPARE(HotKeyCenter::shortcutFromValue(HotKeyCenter::valueFromShortcut(shortcut)), shortcut);
    }

    void keyCodeTextAndModifierMask()
    {
        // One shortcut is split in two: Ctrl+Alt+U gives the text "U" without modifiers, and
        // Control and Alt as the mask.
        const QKeySequence shortcut(Qt::CTRL | Qt::ALT | Qt::Key_U);
        QCOMPARE(HotKeyCenter::keyCodeText(shortcut), QStringLiteral("U"));
        QCOMPARE(HotKeyCenter::modifierMask(shortcut), Qt::ControlModifier | Qt::AltModifier);
    }

private:
    HotKeyCenter m_center;
};

RAVELO_X11_TEST_MAIN(tst_HotKeyCenter)
#include "tst_HotKeyCenter.moc"
