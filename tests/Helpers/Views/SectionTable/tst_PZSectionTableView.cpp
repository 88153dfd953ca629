/*
 * Drives a real table through a fixture that is both its data source and its delegate. Each test
 * builds a new Table, which connects the two, loads the rows and shows the widget; the test then
 * calls the table or sends mouse events to its viewport. The fixture answers from two lists and
 * records the paths reported back to it. The table starts with nine flat rows, with headers at 0,
 * 3 and 7.
 */
#include "Helpers/Views/PZSectionTableView.h"

#include <QLabel>
#include <QTest>

namespace {

// Sections of 2, 3 and 1 rows, all expanded; headers 30 points, rows 20.
class Fixture : public PZSectionTableViewDataSource, public PZSectionTableViewDelegate {
public:
    // Tests change these lists directly and then tell the table what changed. Both are indexed by
    // section and must stay equally long.
    QList<qint64> rows{2, 3, 1};
    QList<bool> expanded{true, true, true};
    QList<IndexPath> selected;
    QList<IndexPath> doubleClicked;
    // Counts the requests for data row views; headers are not included.
    int rowViewsAsked = 0;

    qint64 numberOfSectionsInTableView(PZSectionTableView*) override { return rows.size(); }
    qint64 tableViewNumberOfRowsInSection(PZSectionTableView*, qint64 s) override { return rows[s]; }
    bool tableViewIsExpandInSection(PZSectionTableView*, qint64 s) override { return expanded[s]; }
    QWidget* tableViewViewForSection(PZSectionTableView*, qint64 s) override
    {
        auto* label = new QLabel(QStringLiteral("Section %1").arg(s));
        // The name lets a test recognise which section's header it was given.
        label->setObjectName(QStringLiteral("header%1").arg(s));
        return label;
    }
    QWidget* tableViewViewForRowInSection(PZSectionTableView*, qint64 r, qint64 s) override
    {
        ++rowViewsAsked;
        return new QLabel(QStringLiteral("%1.%2").arg(QString::number(s), QString::number(r)));
    }
    TableRowView* tableViewRowViewForRowInSection(PZSectionTableView*, qint64, qint64) override { return nullptr; }
    double tableViewHeightOfRowInSection(PZSectionTableView*, qint64, qint64) override { return 20; }
    double tableViewHeightForHeaderInSection(PZSectionTableView*, qint64) override { return 30; }
    void tableViewDidSelectedAtPath(PZSectionTableView*, const IndexPath& path) override { selected << path; }
    void tableViewDoubleClickAtPath(PZSectionTableView*, const IndexPath& path) override { doubleClicked << path; }
};

struct Table {
    // Declared before the table, so it is destroyed after it: the table holds pointers to it until
    // its own end.
    Fixture fixture;
    PZSectionTableView table;
    Table()
    {
        // Three headers and six rows take 3 x 30 + 6 x 20 = 210 points, so at a height of 400
        // nothing needs scrolling and the lower part stays empty.
        table.resize(200, 400);
        table.setSectionDataSource(&fixture);
        table.setSectionDelegate(&fixture);
        // Reloading asks the data source and the delegate, so both must be set before it.
        table.reloadAllData();
        table.show();
    }
    QPoint centreOfRow(qint64 row) const { return table.rectOfRow(row).center(); }
    void click(qint64 row) { QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centreOfRow(row)); }
};

IndexPath path(qint64 section, qint64 row)
{
    return IndexPath::indexPathForRowInSection(row, section);
}

}  // namespace

class tst_PZSectionTableView : public QObject {
    Q_OBJECT
private slots:
    void rowsAndHeights()
    {
        Table t;
        QCOMPARE(t.table.numberOfRows(), qint64(9));
        QCOMPARE(t.table.rectOfRow(0).height(), 30);
        QCOMPARE(t.table.rectOfRow(1).height(), 20);
        QCOMPARE(t.table.rectOfRow(3).height(), 30);
        // One header and two rows lie above: 30 + 20 + 20 = 70.
        QCOMPARE(t.table.rectOfRow(3).y(), 70);
    }

    void clicksReportPaths()
    {
        Table t;
        t.click(0);  // the first header: never reported
        t.click(3);  // the second header stands for [1, 0]
        t.click(6);
        // The parentheses around the list keep the macro from splitting it at its commas.
        QCOMPARE(t.fixture.selected, (QList<IndexPath>{path(1, 0), path(1, 2)}));
        // Headers are not selectable.
        QCOMPARE(t.table.selectedRow(), qint64(6));
        // A click on a header leaves the earlier selection alone instead of clearing it.
        t.click(3);
        QCOMPARE(t.table.selectedRow(), qint64(6));
    }

    void clickOnEmptyAreaReportsNothing()
    {
        Table t;
        // Far below the last row, which ends at 210.
        QTest::mouseClick(t.table.viewport(), Qt::LeftButton, {}, QPoint(10, 390));
        QVERIFY(t.fixture.selected.isEmpty());
    }

    void headerOfACollapsedSectionReportsNothing()
    {
        Table t;
        t.table.expandSection(1, false);
        QCOMPARE(t.table.numberOfRows(), qint64(6));
        t.click(3);
        QVERIFY(t.fixture.selected.isEmpty());
        // With three rows hidden, this header has moved from flat row 7 to 4. Its own section is
        // open, so it is reported.
        t.click(4);  // the third section's header
        QCOMPARE(t.fixture.selected, QList<IndexPath>{path(2, 0)});
    }

    void doubleClickFollowsTheSameRule()
    {
        Table t;
        // Row 0 is the first header and must stay silent; row 2 is the data row [0, 1].
        for (qint64 row : {qint64(0), qint64(2)}) {
            QTest::mouseClick(t.table.viewport(), Qt::LeftButton, {}, t.centreOfRow(row));
            QTest::mouseDClick(t.table.viewport(), Qt::LeftButton, {}, t.centreOfRow(row));
            QTest::mouseRelease(t.table.viewport(), Qt::LeftButton, {}, t.centreOfRow(row));
        }
        QCOMPARE(t.fixture.doubleClicked, QList<IndexPath>{path(0, 1)});
    }

    void insertDeleteExpandMoveTheRows()
    {
        Table t;
        // The data source is changed first, so that it already agrees with the table when the
        // insertion makes the table ask again.
        t.fixture.rows[0] = 3;
        t.table.insertRowsAtIndexPaths({path(0, 2)});
        QCOMPARE(t.table.numberOfRows(), qint64(10));
        // The new row pushes the header of section 1 from flat row 3 to 4, and a header gives row
        // 0 of its section.
        QCOMPARE(t.table.indexPathForAtPoint(t.centreOfRow(4)), std::optional<IndexPath>(path(1, 0)));
        t.fixture.rows[0] = 1;
        t.table.deleteRowsAtIndexPath(path(0, 0), 2);
        QCOMPARE(t.table.numberOfRows(), qint64(8));
        // More than the section holds: only its own rows go.
        t.table.deleteRowsAtIndexPath(path(0, 0), 5);
        // Section 0 had one row left, so only one of the five goes: 8 - 1 = 7. Its header stays,
        // and the next one follows directly in row 1.
        QCOMPARE(t.table.numberOfRows(), qint64(7));
        QVERIFY(t.table.layout().isHeaderRow(1));
        t.table.expandSection(1, false);
        QCOMPARE(t.table.numberOfRows(), qint64(4));
        // No count is passed here; the three rows come back from what the data source says.
        t.table.expandSection(1, true);
        QCOMPARE(t.table.numberOfRows(), qint64(7));
        QVERIFY(!t.table.isExpandForSection(3));
        t.table.expandSection(3, false);
        QCOMPARE(t.table.numberOfRows(), qint64(7));
    }

    void indexPathForAHeaderView()
    {
        Table t;
        QWidget* header = t.table.sectionViewAtIndex(2, true);
        QVERIFY(header);
        QCOMPARE(header->objectName(), QStringLiteral("header2"));
        QCOMPARE(t.table.indexPathForView(header), std::optional<IndexPath>(path(2, 0)));
        QVERIFY(!t.table.sectionViewAtIndex(3, true));
        // A widget that was never part of the table has no path.
        QLabel stray;
        QVERIFY(!t.table.indexPathForView(&stray));
    }

    void reloadDataForSectionReloadsEveryDataRow()
    {
        Table t;
        const int before = t.fixture.rowViewsAsked;
        t.table.reloadDataForSection(0);
        // All 2 + 3 + 1 data rows are asked for again, although only section 0 was named.
        QCOMPARE(t.fixture.rowViewsAsked - before, 6);
        t.table.reloadDataForSection(3);
        // The difference is still 6, so a section that is not there reloads nothing.
        QCOMPARE(t.fixture.rowViewsAsked - before, 6);
    }

    void selectRowAtIndexPath()
    {
        Table t;
        t.table.selectRowAtIndexPath(path(1, 2));
        QCOMPARE(t.table.selectedRow(), qint64(6));
        // A path that does not exist keeps the old selection rather than clearing it.
        t.table.selectRowAtIndexPath(path(4, 0));
        QCOMPARE(t.table.selectedRow(), qint64(6));
    }

    void zeroSectionsGiveAnEmptyTable()
    {
        Table t;
        t.fixture.rows.clear();
        t.fixture.expanded.clear();
        t.table.reloadAllData();
        QCOMPARE(t.table.numberOfRows(), qint64(0));
        // There is no row 0 to aim at any more; the click must pass without a report.
        t.click(0);
        QVERIFY(t.fixture.selected.isEmpty());
    }
};

QTEST_MAIN(tst_PZSectionTableView)
#include "tst_PZSectionTableView.moc"
