// What the user is told when the web windows' process ends without them: the
// windows and downloads named as the other process reported them, but bounded
// (a page may title itself with anything), and what opening them again opens.
#include "Modules/PZWebClientLostWindows.h"

#include <QTest>

using Window = PZWebClient::Window;

class tst_WebClientLostWindows : public QObject {
    Q_OBJECT
private slots:
    void namesAreBounded();
    void reopen_data();
    void reopen();
};

void tst_WebClientLostWindows::namesAreBounded()
{
    QList<Window> windows;
    for (int i = 0; i < 50; ++i)
        windows.append({QStringLiteral("Binder %1 \u2014 Ravelo").arg(i), QStringLiteral("B%1").arg(i), false});
    windows.prepend({QString(10000, QLatin1Char('x')) + "\n\nforged paragraph", QString(), false});
    windows.append({QString(), QString(), true});
    const QString text = PZWebClientLostWindows::details(windows, {QStringLiteral("slow.bin")});
    QVERIFY2(text.size() < 2000, qPrintable(QString::number(text.size())));
    QVERIFY(text.contains(QStringLiteral("Binder 0 \u2014 Ravelo")));
    QVERIFY(text.contains(QStringLiteral("and %1 more").arg(windows.size() - PZWebClientLostWindows::kMaxListed)));
    QVERIFY(text.contains(QStringLiteral("slow.bin")));
    // A title's line breaks do not make paragraphs of their own.
    QCOMPARE(text.count(QStringLiteral("\n\n")), 1);
    QVERIFY(!text.contains(QStringLiteral("forged paragraph")));
    // No window, no download: nothing to say of them.
    QVERIFY(PZWebClientLostWindows::details({}, {QStringLiteral("a.bin")}).startsWith(QStringLiteral("Stopped")));
}

void tst_WebClientLostWindows::reopen_data()
{
    QTest::addColumn<QList<Window>>("windows");
    QTest::addColumn<bool>("timeline");
    QTest::addColumn<QStringList>("boards");
    QTest::newRow("the timeline") << QList<Window>{{"Timeline", "", false}} << true << QStringList{};
    QTest::newRow("two binders, one twice") << QList<Window>{{"A", "B1", false}, {"B", "B2", false}, {"A", "B1", false}} << false
                                            << QStringList{"B1", "B2"};
    QTest::newRow("a binder and the timeline") << QList<Window>{{"A", "B1", false}, {"T", "", false}} << true << QStringList{"B1"};
    // A meet has ended: it is not started again, the main window opens.
    QTest::newRow("a meet only") << QList<Window>{{"Meet", "", true}} << true << QStringList{};
    QTest::newRow("only downloads") << QList<Window>{} << true << QStringList{};
}

void tst_WebClientLostWindows::reopen()
{
    QFETCH(QList<Window>, windows);
    QFETCH(bool, timeline);
    QFETCH(QStringList, boards);
    const PZWebClientLostWindows::Reopen what = PZWebClientLostWindows::reopen(windows);
    QCOMPARE(what.timeline, timeline);
    QCOMPARE(what.boardIds, boards);
}

QTEST_GUILESS_MAIN(tst_WebClientLostWindows)
#include "tst_WebClientLostWindows.moc"
