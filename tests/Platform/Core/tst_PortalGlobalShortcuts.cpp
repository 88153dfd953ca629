// The keys as the GlobalShortcuts portal names them.
#include "Platform/PortalGlobalShortcuts.h"

#include <QtTest>

class tst_PortalGlobalShortcuts : public QObject {
    Q_OBJECT
private slots:
    void trigger_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("letter") << "Ctrl+Alt+K"
                                << "CTRL+ALT+k";
        // The modifiers come out in a fixed order whatever order they were typed in, Meta becomes
        // LOGO, and a letter turns to lower case.
        QTest::newRow("every modifier") << "Meta+Ctrl+Alt+Shift+R"
                                        << "CTRL+ALT+SHIFT+LOGO+r";
        // Unlike a letter, the key's name keeps its capital.
        QTest::newRow("function key") << "Ctrl+F5"
                                      << "CTRL+F5";
        QTest::newRow("digit") << "Alt+3"
                               << "ALT+3";
        // A sequence can hold several key presses; the trigger takes the first and drops the rest.
        QTest::newRow("only the first of a chord") << "Ctrl+K, Ctrl+L"
                                                   << "CTRL+k";
        QTest::newRow("none") << ""
                              << "";
    }

    void trigger()
    {
        QFETCH(QString, keys);
        QFETCH(QString, trigger);
        // PortableText reads the names the same way in every locale.
        QCOMPARE(PortalGlobalShortcuts::triggerFor(QKeySequence(keys, QKeySequence::PortableText)), trigger);
    }
};

QTEST_GUILESS_MAIN(tst_PortalGlobalShortcuts)
#include "tst_PortalGlobalShortcuts.moc"
