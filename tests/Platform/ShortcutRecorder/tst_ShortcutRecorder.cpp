/*
 * Checks how key presses become stored shortcuts: the static rules that judge a press, and a
 * recorder widget that writes accepted combinations to a UserDefaults key. The rules are tested
 * from a table without a widget; the other cases send key clicks to a recorder, or change the
 * defaults behind its back, then compare the stored string, the recorder's own sequence and its
 * signals. Every case works on a defaults file in a fresh temporary directory.
 */
#include "Platform/HotKeyCenter.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

class tst_ShortcutRecorder : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init before each test function and each data row, so a shortcut stored by
        // one case is never seen by the next.
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.conf")));
    }

    // A global hot key takes its key from every program: a press is taken
    // only with Ctrl, Alt or Super, or as a function key or Print, which
    // screenshot programs bind alone; one refused says which keys and why.
    void pressOf_data()
    {
        // Keys, modifiers and outcomes travel through the table as plain ints and are cast back to
        // their Qt types in pressOf.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("press");
        QTest::addColumn<QString>("refusal");
        const int record = int(ShortcutRecorder::Press::Record);
        const int refuse = int(ShortcutRecorder::Press::Refuse);
        // Refusals are compared as whole strings, the key's name first and then this sentence, so
        // a change of wording in the recorder has to be made here too.
        const QString rule = QStringLiteral("A shortcut needs Ctrl, Alt or Super, unless it is a function key or Print.");
        QTest::newRow("a bare letter") << int(Qt::Key_A) << 0 << refuse << "A is not taken. " + rule;
        QTest::newRow("Shift and a letter") << int(Qt::Key_A) << int(Qt::ShiftModifier) << refuse
                                            << "Shift+A is not taken. " + rule;
        QTest::newRow("a bare Return") << int(Qt::Key_Return) << 0 << refuse << "Return is not taken. " + rule;
        // The keypad flag neither counts as a qualifying modifier nor appears in the message: the
        // text names the key as 5, without a keypad prefix.
        QTest::newRow("a bare digit on the keypad") << int(Qt::Key_5) << int(Qt::KeypadModifier) << refuse
                                                    << "5 is not taken. " + rule;
        QTest::newRow("Print alone") << int(Qt::Key_Print) << 0 << record << "";
        // Shift does not qualify a letter, but it does not spoil a key that is accepted alone
        // either.
        QTest::newRow("Shift and Print") << int(Qt::Key_Print) << int(Qt::ShiftModifier) << record << "";
        QTest::newRow("Ctrl and Print") << int(Qt::Key_Print) << int(Qt::ControlModifier) << record << "";
        QTest::newRow("a function key alone") << int(Qt::Key_F7) << 0 << record << "";
        QTest::newRow("Alt and a letter") << int(Qt::Key_K) << int(Qt::AltModifier) << record << "";
        QTest::newRow("Super and a letter") << int(Qt::Key_K) << int(Qt::MetaModifier) << record << "";
        // Escape and Backspace without modifiers steer the recorder instead of being judged as
        // shortcuts, so their outcomes are Cancel and Clear and the refusal stays empty.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << int(ShortcutRecorder::Press::Cancel) << "";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << int(ShortcutRecorder::Press::Clear) << "";
        // Pressing a modifier is only the start of a combination, so the recorder waits for the
        // next key and refuses nothing.
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << int(ShortcutRecorder::Press::Wait)
                                     << "";
    }

    void pressOf()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, press);
        QFETCH(QString, refusal);
        QCOMPARE(int(ShortcutRecorder::pressOf(key, Qt::KeyboardModifiers(modifiers))), press);
        QCOMPARE(ShortcutRecorder::refusalOf(key, Qt::KeyboardModifiers(modifiers)), refusal);
        // A stored shortcut is judged as its press was.
        if (press == int(ShortcutRecorder::Press::Record) || press == int(ShortcutRecorder::Press::Refuse))
            QCOMPARE(ShortcutRecorder::isHotKeyCombination(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers),
                                                                                        Qt::Key(key)))),
                     press == int(ShortcutRecorder::Press::Record));
    }

    void aRefusedKeySaysWhyAndKeepsTheStoredOne()
    {
        // Stored before the recorder exists, so that the refused press has a value it could
        // wrongly overwrite.
        m_defaults->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("clipScreen"));
        QSignalSpy refused(&recorder, &ShortcutRecorder::keyRefused);
        QSignalSpy recorded(&recorder, &ShortcutRecorder::shortcutRecorded);
        QTest::keyClick(&recorder, Qt::Key_Q, Qt::ShiftModifier);
        QCOMPARE(refused.count(), 1);
        // The signal must carry the same text that refusalOf gives for that key and modifier.
        QCOMPARE(refused.first().first().toString(), ShortcutRecorder::refusalOf(Qt::Key_Q, Qt::ShiftModifier));
        QCOMPARE(recorded.count(), 0);
        QCOMPARE(m_defaults->stringForKey(QStringLiteral("clipScreen")), QStringLiteral("Ctrl+Alt+K"));
        // Print alone is recorded, and nothing is refused.
        QTest::keyClick(&recorder, Qt::Key_Print);
        // The spy keeps counting across both clicks, so a count still at 1 means that Print added
        // no refusal.
        QCOMPARE(refused.count(), 1);
        QCOMPARE(m_defaults->stringForKey(QStringLiteral("clipScreen")), QStringLiteral("Print"));
    }

    void recordingStoresTheCombination()
    {
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("clipScreen"));
        QTest::keyClick(&recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_defaults->stringForKey(QStringLiteral("clipScreen")), QStringLiteral("Ctrl+Shift+K"));
        // What is stored is what the hot key registry reads.
        QCOMPARE(HotKeyCenter::shortcutFromValue(m_defaults->objectForKey(QStringLiteral("clipScreen"))),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
        // And it survives a new defaults object on the same file.
        UserDefaults reread(m_defaults->filePath());
        // The first defaults object is still alive here, so the value must have reached the file
        // without waiting for its destruction.
        QCOMPARE(reread.stringForKey(QStringLiteral("clipScreen")), QStringLiteral("Ctrl+Shift+K"));
    }

    // A QKeySequence can hold several combinations in a row, such as Ctrl+Alt+M, Ctrl+N. Two
    // recordings on one recorder must not build up such a chain, neither in the widget nor in the
    // stored value, hence the two counts of 1.
    void aRecordingKeepsOneCombination()
    {
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("meet"));
        QTest::keyClick(&recorder, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(&recorder, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(recorder.shortcut().count(), 1);
        QCOMPARE(HotKeyCenter::shortcutFromValue(m_defaults->objectForKey(QStringLiteral("meet"))).count(), 1);
    }

    void clearingRemovesTheKey()
    {
        m_defaults->setObject(QStringLiteral("Ctrl+Alt+U"), QStringLiteral("uploadFile"));
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("uploadFile"));
        // Nothing has been pressed yet: the constructor alone must pick up the stored value.
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
        QSignalSpy recorded(&recorder, &ShortcutRecorder::shortcutRecorded);
        recorder.clear();
        QVERIFY(!m_defaults->hasKey(QStringLiteral("uploadFile")));
        QCOMPARE(recorded.count(), 1);
        // Clearing is reported through the same signal as a recording, with an empty sequence, so
        // a listener has to expect one.
        QVERIFY(recorded.first().first().value<QKeySequence>().isEmpty());
    }

    void followsChangesMadeElsewhere()
    {
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("recordScreen"));
        QSignalSpy recorded(&recorder, &ShortcutRecorder::shortcutRecorded);
        m_defaults->setObject(QStringLiteral("Meta+F8"), QStringLiteral("recordScreen"));
        // Compared at once, without running the event loop, so the recorder has to follow the
        // change before setObject returns.
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::META | Qt::Key_F8));
        // A change under another key must leave this recorder's sequence alone.
        m_defaults->setObject(QStringLiteral("Ctrl+1"), QStringLiteral("clipScreen"));
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::META | Qt::Key_F8));
        m_defaults->removeObjectForKey(QStringLiteral("recordScreen"));
        QVERIFY(recorder.shortcut().isEmpty());
        // Showing a stored value is not a recording.
        QCOMPARE(recorded.count(), 0);
    }

private:
    // Declared before the defaults so that it is destroyed after them: the directory still exists
    // while the object using a file in it goes away.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_MAIN(tst_ShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
