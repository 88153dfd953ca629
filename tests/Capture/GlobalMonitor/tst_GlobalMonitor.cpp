/*
 * Checks how window descriptions become records, with made-up windows and a name lookup passed in,
 * so no real desktop is asked. One call picks the windows of a given owner and flips their bounds;
 * the other reduces a front to back list to one record per application.
 */
#include "Capture/Shades/PZGlobalMonitor.h"

#include <QTest>

namespace {

WindowDescription window(qint64 pid, QRect bounds, qreal alpha = 1.0)
{
    WindowDescription w;
    w.ownerPid = pid;
    w.bounds = bounds;
    w.alpha = alpha;
    w.onScreen = true;
    return w;
}

// Owners 7, 99 and -1 fall to the default and have no name.
QString names(qint64 pid)
{
    switch (pid) {
    case 10: return QStringLiteral("editor");
    case 11: return QStringLiteral("Dock");
    case 12: return QStringLiteral("viewer");
    case 13: return QStringLiteral("faded");
    default: return QString();
    }
}

}  // namespace

class tst_GlobalMonitor : public QObject {
    Q_OBJECT
private slots:
    void windowFrameIsBottomLeft()
    {
        const auto records = PZGlobalMonitor::windowRecords(
            {window(12, QRect(0, 0, 10, 10)), window(10, QRect(100, 50, 400, 300)), window(10, QRect(0, 0, 50, 60))},
            10, 900, names);
        QCOMPARE(records.size(), 2);
        // Counted from the bottom of a height of 900: 900 - 50 - 300 = 550.
        QCOMPARE(records.at(0).value(QStringLiteral("WinFrame")).toRectF(), QRectF(100, 550, 400, 300));
        QCOMPARE(records.at(0).value(QStringLiteral("WinName")).toString(), QStringLiteral("editor"));
        QCOMPARE(records.at(0).value(QStringLiteral("WinNumber")).toUInt(), 10u);
    }

    void windowWithoutOwnerNameGivesAnEmptyRecord()
    {
        const auto records = PZGlobalMonitor::windowRecords({window(99, QRect(0, 0, 5, 5))}, 99, 900, names);
        QCOMPARE(records.size(), 1);
        // The unnamed owner's window still takes a place in the list, as an empty map; only an
        // empty input gives an empty list.
        QVERIFY(records.at(0).isEmpty());
        QVERIFY(PZGlobalMonitor::windowRecords({}, 99, 900, names).isEmpty());
    }

    void applicationsOnceInFrontOrder()
    {
        // Owner 12 comes twice and keeps its first place, ahead of 10.
        const auto records = PZGlobalMonitor::applicationRecords(
            {window(12, {}), window(7, {}), window(11, {}), window(13, {}, 0.0), window(10, {}), window(12, {}),
             window(-1, {})},
            7, names);
        QStringList order;
        for (const QVariantMap& r : records)
            order << r.value(QStringLiteral("AppName")).toString();
        // Own process, the system owner, a faded window and unnamed owners are left out.
        QCOMPARE(order, (QStringList{QStringLiteral("viewer"), QStringLiteral("editor")}));
    }
};

QTEST_APPLESS_MAIN(tst_GlobalMonitor)
#include "tst_GlobalMonitor.moc"
