// The preferences window's rules: each tab's buttons and height, and when
// the agent tab's Update may be pressed.
#include "Preferences/PZPreferencesRules.h"

#include <QtTest>

using Tab = PZPreferencesRules::Tab;

// Checks the rules as plain functions of their arguments, with no window, agent or service. The
// table-driven cases pair a _data method with the method of the same name, which Qt Test runs once
// for each row.
class tst_PreferencesRules : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a tab and whether the computer is linked, then the buttons and height
    // expected. Whether the right button is enabled has no column, because tabs() derives it from
    // the others.
    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("leftShown");
        QTest::addColumn<QString>("leftTitle");
        QTest::addColumn<bool>("rightShown");
        QTest::addColumn<QString>("rightTitle");
        QTest::addColumn<int>("height");
        QTest::newRow("account") << int(Tab::MyAccount) << false << false << "" << true << "Logout" << 210;
        // Same expectation as the row before: being linked changes nothing on the account tab.
        QTest::newRow("account, linked") << int(Tab::MyAccount) << true << false << "" << true << "Logout" << 210;
        QTest::newRow("agent, unlinked") << int(Tab::RemoteAgent) << false << false << "" << true << "Link" << 460;
        // Linking changes the agent tab in two ways: the left button appears, and the right one
        // turns from Link into Update. The height stays at 460.
        QTest::newRow("agent, linked") << int(Tab::RemoteAgent) << true << true << "Unlink Computer" << true << "Update" << 460;
        // With both buttons hidden, both titles are expected to be empty.
        QTest::newRow("shortcuts") << int(Tab::Shortcuts) << true << false << "" << false << "" << 210;
    }
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(bool, linked);
        QFETCH(bool, leftShown);
        QFETCH(QString, leftTitle);
        QFETCH(bool, rightShown);
        QFETCH(QString, rightTitle);
        QFETCH(int, height);
        // The last argument says whether an update is due; false here stands for fields without a
        // change.
        const PZPreferencesRules::TabLayout layout = PZPreferencesRules::tabLayout(Tab(tab), linked, false);
        QCOMPARE(layout.leftShown, leftShown);
        QCOMPARE(layout.leftTitle, leftTitle);
        QCOMPARE(layout.rightShown, rightShown);
        QCOMPARE(layout.rightTitle, rightTitle);
        // For the linked agent row this expects false, as the title is Update; for the unlinked
        // one it expects true. The shortcuts row expects false because its button is not shown.
        QCOMPARE(layout.contentHeight, height);
        // Logout and Link are always there to press; Update only after a change.
        QCOMPARE(layout.rightEnabled, rightShown && rightTitle != QLatin1String("Update"));
        // With an update due, each button that is shown is enabled, Update included. A hidden one
        // stays disabled even then.
        QCOMPARE(PZPreferencesRules::tabLayout(Tab(tab), linked, true).rightEnabled, rightShown);
    }

    void tabTitles()
    {
        QCOMPARE(PZPreferencesRules::tabTitle(Tab::MyAccount), QStringLiteral("My Account"));
        QCOMPARE(PZPreferencesRules::tabTitle(Tab::RemoteAgent), QStringLiteral("Remote Agent"));
        QCOMPARE(PZPreferencesRules::tabTitle(Tab::Shortcuts), QStringLiteral("Shortcuts"));
    }

    // The first two columns are what the agent has, the next two what the fields hold. The last
    // two are the answers of two separate rules, one for selecting the tab and one for typing, and
    // several rows exist because these differ.
    void updateEnabling_data()
    {
        QTest::addColumn<QString>("agentCode");
        QTest::addColumn<QString>("agentName");
        QTest::addColumn<QString>("codeField");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<bool>("onSelect");
        QTest::addColumn<bool>("whileTyping");
        QTest::newRow("nothing changed") << "123456"
                                         << "Studio"
                                         << "123456"
                                         << "Studio" << false << false;
        QTest::newRow("code changed") << "123456"
                                      << "Studio"
                                      << "654321"
                                      << "Studio" << true << true;
        QTest::newRow("name changed") << "123456"
                                      << "Studio"
                                      << "123456"
                                      << "Desk" << true << true;
        QTest::newRow("code emptied") << "123456"
                                      << "Studio"
                                      << ""
                                      << "Studio" << true << true;
        // The rules part here: on selection the emptied name counts as a change, but while typing
        // an empty name field holds Update back.
        QTest::newRow("name emptied") << "123456"
                                      << "Studio"
                                      << "123456"
                                      << "" << true << false;
        // Nothing differs from the agent, so selection leaves Update off, yet typing turns it on
        // for an agent that has no code.
        QTest::newRow("no code, empty field") << ""
                                              << "Studio"
                                              << ""
                                              << "Studio" << false << true;
        QTest::newRow("no code, code typed") << ""
                                             << "Studio"
                                             << "1"
                                             << "Studio" << true << true;
        // The agent has no name while the field shows one. Selection does not count that as a
        // change, but typing does.
        QTest::newRow("no name, same code") << "123456"
                                            << ""
                                            << "123456"
                                            << "Desk" << false << true;
        QTest::newRow("no name, no code") << ""
                                          << ""
                                          << ""
                                          << "Desk" << false << true;
        // The typing rule still needs a name in the field: with "Desk" there, as in the row
        // before, it says true, and with nothing there it says false.
        QTest::newRow("no name, name emptied") << ""
                                               << ""
                                               << ""
                                               << "" << false << false;
        // A changed code does not make up for an empty name while typing, though it is enough on
        // selection.
        QTest::newRow("code changed, name emptied") << "123456"
                                                    << "Studio"
                                                    << "1"
                                                    << "" << true << false;
    }
    void updateEnabling()
    {
        QFETCH(QString, agentCode);
        QFETCH(QString, agentName);
        QFETCH(QString, codeField);
        QFETCH(QString, nameField);
        QFETCH(bool, onSelect);
        QFETCH(bool, whileTyping);
        // Both rules get the same four strings in the same order, the agent's values before the
        // fields'. All four are strings, so a swap would compile and only show in rows that are
        // not symmetric.
        QCOMPARE(PZPreferencesRules::updateEnabledOnSelect(agentCode, agentName, codeField, nameField), onSelect);
        QCOMPARE(PZPreferencesRules::updateEnabledWhileTyping(agentCode, agentName, codeField, nameField), whileTyping);
    }

    void updateAsksBeforeRemovingTheCode()
    {
        // Only going from a code to no code counts as removal. Changing "123456" to "1" replaces
        // it, and an agent without a code has none to lose.
        QVERIFY(PZPreferencesRules::updateRemovesTheCode(QStringLiteral("123456"), QString()));
        QVERIFY(!PZPreferencesRules::updateRemovesTheCode(QStringLiteral("123456"), QStringLiteral("1")));
        QVERIFY(!PZPreferencesRules::updateRemovesTheCode(QString(), QString()));
    }

    void linkNameAndStartAtLogin()
    {
        // An empty name falls back to the computer's name; a name that was given wins over it.
        QCOMPARE(PZPreferencesRules::linkName(QString(), QStringLiteral("kim's computer")), QStringLiteral("kim's computer"));
        QCOMPARE(PZPreferencesRules::linkName(QStringLiteral("Desk"), QStringLiteral("kim's computer")), QStringLiteral("Desk"));
        // The box is on only when both the number is 1 and the flag is true; either one alone
        // leaves it off, as the next three checks show.
        QVERIFY(PZPreferencesRules::startAtLoginBoxOn(1, true));
        QVERIFY(!PZPreferencesRules::startAtLoginBoxOn(1, false));
        QVERIFY(!PZPreferencesRules::startAtLoginBoxOn(0, true));
        QVERIFY(!PZPreferencesRules::startAtLoginBoxOn(0, false));
    }
};

// The rules need no widgets, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_PreferencesRules)
#include "tst_PreferencesRules.moc"
