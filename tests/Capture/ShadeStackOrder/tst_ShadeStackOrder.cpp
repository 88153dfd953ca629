// Which of our windows rise again when another program's window comes over the shades.
#include "Capture/Shades/PZShadeStackOrder.h"

#include <QtTest>

using Ids = QList<unsigned long>;
using Rises = QHash<unsigned long, int>;
// The macro specialises a Qt template, so it has to stand at global scope, ahead of the unnamed
// namespace. The stack column below is passed around as a metatype.
Q_DECLARE_METATYPE(QList<PZStackedWindow>)

namespace {

// Ids: 1.. the others' windows, 10.. our shades, 20.. our other windows.
PZStackedWindow theirs(unsigned long id, bool viewable = true)
{
    // After the id come three flags: ours, a shade, viewable. The helpers differ only in these,
    // and the id ranges are for the reader's eye alone.
    return {id, false, false, viewable};
}
PZStackedWindow shade(unsigned long id)
{
    return {id, true, true, true};
}
PZStackedWindow ours(unsigned long id)
{
    return {id, true, false, true};
}

}  // namespace

class tst_ShadeStackOrder : public QObject {
    Q_OBJECT
private slots:
    // Stacks are listed from the bottom up. The rises column counts, by window id, how often we
    // have already risen over that window; an id that is not in it has not been risen over yet.
    // The last two columns are the windows to raise, lowest first, and the windows they rise over.
    void ourWindowsRiseOverANewcomerInTheirOrder_data()
    {
        QTest::addColumn<QList<PZStackedWindow>>("stack");
        QTest::addColumn<Rises>("rises");
        QTest::addColumn<Ids>("raise");
        QTest::addColumn<Ids>("over");
        // Window 1 lies under the lowest shade and 20 is our own, so neither counts as covering a
        // shade.
        QTest::newRow("nothing over the shades") << QList{theirs(1), shade(10), shade(11), ours(20)} << Rises() << Ids() << Ids();
        QTest::newRow("a window mapped over them") << QList{theirs(1), shade(10), shade(11), theirs(2)} << Rises()
                                                   << Ids{10, 11} << Ids{2};
        // Our toolbar over the shade stays over it.
        QTest::newRow("between the shade and our toolbar") << QList{shade(10), theirs(2), ours(20)} << Rises()
                                                           << Ids{10, 20} << Ids{2};
        // Shade 11 is already above window 2, yet it must rise too: raising 10 alone would put it
        // over 11 and turn their order round.
        QTest::newRow("between two shades") << QList{shade(10), theirs(2), shade(11)} << Rises() << Ids{10, 11} << Ids{2};
        QTest::newRow("one not mapped") << QList{shade(10), theirs(2, false)} << Rises() << Ids() << Ids();
        QTest::newRow("below every shade") << QList{theirs(1), theirs(2), shade(10)} << Rises() << Ids() << Ids();
        // Window 2 covers our window 20 here, but without a shade in the stack nothing is raised.
        QTest::newRow("no shade") << QList{theirs(1), ours(20), theirs(2)} << Rises() << Ids() << Ids();
        // This row and the next hold the limit from both sides: after two rises we still go over
        // window 2, after three we give way.
        QTest::newRow("risen over twice") << QList{shade(10), theirs(2)} << Rises{{2, 2}} << Ids{10} << Ids{2};
        // A window that raises itself whenever covered wins in the end.
        QTest::newRow("risen over three times") << QList{shade(10), theirs(2)} << Rises{{2, 3}} << Ids() << Ids();
        // A newcomer still brings the shades over both.
        QTest::newRow("a newcomer beside it") << QList{shade(10), theirs(2), theirs(3)} << Rises{{2, 3}} << Ids{10}
                                              << Ids{2, 3};
    }
    void ourWindowsRiseOverANewcomerInTheirOrder()
    {
        QFETCH(QList<PZStackedWindow>, stack);
        QFETCH(Rises, rises);
        QFETCH(Ids, raise);
        QFETCH(Ids, over);
        // The plan is worked out from plain values alone. The lists are compared with their order,
        // so raising the right windows in the wrong order fails as well.
        const PZShadeRestack restack = PZShadeStackOrder::plan(stack, rises);
        QCOMPARE(restack.raise, raise);
        QCOMPARE(restack.over, over);
    }
};

// No application object is made, since no window or event loop is involved.
QTEST_APPLESS_MAIN(tst_ShadeStackOrder)
#include "tst_ShadeStackOrder.moc"
