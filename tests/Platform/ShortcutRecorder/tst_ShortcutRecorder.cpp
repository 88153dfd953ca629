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
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("defaults.conf")));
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
        QCOMPARE(reread.stringForKey(QStringLiteral("clipScreen")), QStringLiteral("Ctrl+Shift+K"));
    }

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
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
        QSignalSpy recorded(&recorder, &ShortcutRecorder::shortcutRecorded);
        recorder.clear();
        QVERIFY(!m_defaults->hasKey(QStringLiteral("uploadFile")));
        QCOMPARE(recorded.count(), 1);
        QVERIFY(recorded.first().first().value<QKeySequence>().isEmpty());
    }

    void followsChangesMadeElsewhere()
    {
        ShortcutRecorder recorder(m_defaults.get(), QStringLiteral("recordScreen"));
        QSignalSpy recorded(&recorder, &ShortcutRecorder::shortcutRecorded);
        m_defaults->setObject(QStringLiteral("Meta+F8"), QStringLiteral("recordScreen"));
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::META | Qt::Key_F8));
        m_defaults->setObject(QStringLiteral("Ctrl+1"), QStringLiteral("clipScreen"));
        QCOMPARE(recorder.shortcut(), QKeySequence(Qt::META | Qt::Key_F8));
        m_defaults->removeObjectForKey(QStringLiteral("recordScreen"));
        QVERIFY(recorder.shortcut().isEmpty());
        // Showing a stored value is not a recording.
        QCOMPARE(recorded.count(), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

QTEST_MAIN(tst_ShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
