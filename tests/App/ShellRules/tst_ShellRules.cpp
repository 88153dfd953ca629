// The shell's rules without windows: badge and status text for unread
// counts, menu enabling, the upload limit, the questions, the spinner steps
// and the status item's sizes.
#include "AppRules/PZShellRules.h"
#include "Popup/HUStatusItemPopupRules.h"

#include <QtTest>

using namespace PZShellRules;

// Qt Test runs each private slot as a test and calls a slot ending in _data first, to fill the
// table for the slot it is named after. That test then runs once for each row, and QFETCH reads
// the row by column name. The rules are plain functions, so a row needs nothing set up beforehand.
class tst_ShellRules : public QObject {
    Q_OBJECT
private slots:
    void dockBadge_data()
    {
        // A streamed value must have exactly its column's type. That is why the numbers are
        // wrapped in qint64(); a bare 0 is an int and would stop the test.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << qint64(0) << qint64(0) << false << "";
        // A count below zero is treated as none: -5 gives a hidden badge, an empty label and a
        // stored count of 0.
        QTest::newRow("negative") << qint64(-5) << qint64(0) << false << "";
        QTest::newRow("one") << qint64(1) << qint64(1) << true << "1";
        QTest::newRow("99") << qint64(99) << qint64(99) << true << "99";
        // The label stops at 99, but the stored count does not: 100 and 1000 both read "99+" while
        // badge.count stays 100 and 1000.
        QTest::newRow("100") << qint64(100) << qint64(100) << true << "99+";
        QTest::newRow("1000") << qint64(1000) << qint64(1000) << true << "99+";
    }
    void dockBadge()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, sent);
        QFETCH(bool, visible);
        QFETCH(QString, label);
        const DockBadge badge = dockBadgeForUnreadCount(count);
        QCOMPARE(badge.count, sent);
        QCOMPARE(badge.visible, visible);
        QCOMPARE(badge.label, label);
    }

    void menuLogo_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("inMeet");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("text");
        // Being in a meet changes both results: the 7 unread are not shown and the yellow picture
        // takes the place of the black one.
        QTest::newRow("meet wins over a count") << qint64(7) << true << "status_logo_yellow"
                                                << "";
        QTest::newRow("none") << qint64(0) << false << "status_logo_black"
                              << "";
        QTest::newRow("one") << qint64(1) << false << "status_logo_black"
                             << "1";
        QTest::newRow("99") << qint64(99) << false << "status_logo_black"
                            << "99";
        QTest::newRow("100") << qint64(100) << false << "status_logo_black"
                             << "99+";
    }
    void menuLogo()
    {
        QFETCH(qint64, count);
        QFETCH(bool, inMeet);
        QFETCH(QString, image);
        QFETCH(QString, text);
        const MenuLogo logo = menuLogoForUnreadCount(count, inMeet);
        QCOMPARE(logo.imageName, image);
        QCOMPARE(logo.text, text);
    }

    void userMenuItemsOnlyWhileSignedIn()
    {
        QVERIFY(!isUserMenuItemEnabled(RZUserStateSignedOut));
        QVERIFY(!isUserMenuItemEnabled(RZUserStateSigningIn));
        QVERIFY(isUserMenuItemEnabled(RZUserStateSignedIn));
        // The bare value 3 must leave the items disabled too, so a rule that lets through whatever
        // differs from the two states above fails here.
        QVERIFY(!isUserMenuItemEnabled(3));
    }

    void userCap_data()
    {
        QTest::addColumn<QVariantMap>("cap");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<quint64>("limit");
        QTest::newRow("missing") << QVariantMap() << true << quint64(100000000);
        // A limit of 0 does not mean that nothing may be uploaded. It counts as not given, like a
        // missing entry or text that is no number, and the default of 100000000 applies.
        QTest::newRow("zero") << QVariantMap{{"client_max_body_size", 0}} << true << quint64(100000000);
        QTest::newRow("not a number") << QVariantMap{{"client_max_body_size", "big"}} << true << quint64(100000000);
        QTest::newRow("given") << QVariantMap{{"client_max_body_size", qint64(5000)}} << true << quint64(5000);
        QTest::newRow("as a double") << QVariantMap{{"client_max_body_size", 2e9}} << true << quint64(2000000000);
        // 8 << 32 is 34359738368. Cut to 32 bits it would become 0 and so turn into the default,
        // which this row would show.
        QTest::newRow("beyond 32 bits") << QVariantMap{{"client_max_body_size", qint64(8) << 32}} << true
                                        << (quint64(8) << 32);
        // A negative limit is the one case here with no result at all; the 0 in the last column is
        // never compared.
        QTest::newRow("negative") << QVariantMap{{"client_max_body_size", -1}} << false << quint64(0);
    }
    void userCap()
    {
        QFETCH(QVariantMap, cap);
        QFETCH(bool, accepted);
        QFETCH(quint64, limit);
        const std::optional<quint64> result = userCapFromDictionary(cap);
        // A failed QCOMPARE leaves the function, so the result is not read below when it is
        // unexpectedly empty.
        QCOMPARE(result.has_value(), accepted);
        if (accepted)
            QCOMPARE(*result, limit);
    }

    void questions()
    {
        // Both conditions are needed: being signed out with the second argument true, or signed in
        // with it false, asks nothing.
        QVERIFY(!quitNeedsQuestion(RZUserStateSignedOut, true));
        QVERIFY(!quitNeedsQuestion(RZUserStateSignedIn, false));
        QVERIFY(quitNeedsQuestion(RZUserStateSignedIn, true));
        QCOMPARE(logoutQuestionKey(false), QStringLiteral("Do you want to logout?"));
        QCOMPARE(logoutQuestionKey(true),
                 QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?"));
    }

    void spinnerStepsWrapAfterTwelve()
    {
        int counter = 0;
        QList<int> seen;
        // Each result is fed back in. From 0 the steps give 1 to 11, then 0, and the thirteenth
        // shows that counting goes on after the wrap.
        for (int i = 0; i < 13; ++i)
            seen << (counter = HUStatusItemPopupRules::nextRefreshFrame(counter));
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
    }

    void statusItemSizes()
    {
        using namespace HUStatusItemPopupRules;
        QCOMPARE(statusItemLength(false, 0), 22);
        QCOMPARE(statusItemLength(true, 20), 34);
        QCOMPARE(viewWidthWithText(20), 42);
        // Null images have width 0, so 22 is the least width; with real images the wider of the
        // two decides, whichever place it is in.
        QCOMPARE(viewWidth(QImage(), QImage()), 22);
        QCOMPARE(viewWidth(QImage(30, 22, QImage::Format_ARGB32), QImage(26, 22, QImage::Format_ARGB32)), 30);
        QCOMPARE(viewWidth(QImage(10, 22, QImage::Format_ARGB32), QImage(40, 22, QImage::Format_ARGB32)), 40);
        QCOMPARE(lookFor(true, true), Look::Alternate);
        QCOMPARE(lookFor(true, false), Look::Normal);
        // Disabled wins: the second argument matters only when the first is true.
        QCOMPARE(lookFor(false, true), Look::Disabled);
    }

    void aboutVersionHasNoBlankBeforeTheBuild()
    {
        const QString text = PZShellRules::versionText();
        // "Version: 1.2(34)" would match; "Version: 1.2 (34)" would not, because neither part may
        // contain a blank.
        QVERIFY2(QRegularExpression(QStringLiteral("^Version: [^ (]+\\([^ )]+\\)$")).match(text).hasMatch(),
                 qPrintable(text));
    }
};

QTEST_MAIN(tst_ShellRules)
#include "tst_ShellRules.moc"
