/*
 * Drives table views through synthetic mouse events and direct calls, and checks which row is
 * reported, selected, sliding or reused. The table asks its data source for the row count and its
 * delegate for heights and views, so a test that changes the count does so in the fixture first
 * and then calls a reload, insert or remove to make the table follow. Rows are 20 points high from
 * 0 down, so a content y divided by 20 gives the row. Two further tests draw a row view on a white
 * parent and read its pixels.
 */
#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZTableRowView.h"
#include "Helpers/Views/PZTableView.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

// Five rows of 20 points, each cell a label with the row's number.
class Fixture : public TableViewDataSource, public TableViewDelegate, public ExtendedTableViewDelegate {
public:
    qint64 rows = 5;
    QList<qint64> clicked;

    qint64 numberOfRowsInTableView(TableView*) override { return rows; }
    double tableViewHeightOfRow(TableView*, qint64) override { return 20; }
    QWidget* tableViewViewForTableColumnRow(TableView*, int, qint64 row) override
    {
        return new QLabel(QString::number(row));
    }
    void tableViewDidClickedRow(PZTableView*, qint64 row) override { clicked << row; }
};

// The fixture is declared before the table, so it is destroyed after it and the pointers handed to
// the table stay valid for the table's whole life. The reload comes after the setters, so that
// there is something to ask for rows.
struct Table {
    Fixture fixture;
    PZTableView table;
    Table()
    {
        table.resize(200, 200);
        table.setDataSource(&fixture);
        table.setDelegate(&fixture);
        table.setExtendedDelegate(&fixture);
        table.reloadData();
        table.show();
    }
    QWidget* viewport() { return table.viewport(); }
};

// Rows of 20 points whose views come back: each row view named "Row" when
// `identified`, each cell a label named after the row's kind, "A" or "B".
class ReusingFixture : public TableViewDataSource, public TableViewDelegate {
public:
    qint64 rows = 4;
    // Moves the kinds along the rows: with 0 row 0 is "A", with 1 it is "B", and with 2 the kinds
    // are the same as with 0.
    int shift = 0;
    bool identified = true;
    // Counts row views built from scratch, as cellsMade does for cells. A view got back from the
    // table adds nothing, so an unchanged count proves reuse.
    int rowViewsMade = 0;
    int cellsMade = 0;

    QString kindOf(qint64 row) const { return (row + shift) % 2 ? QStringLiteral("B") : QStringLiteral("A"); }
    qint64 numberOfRowsInTableView(TableView*) override { return rows; }
    double tableViewHeightOfRow(TableView*, qint64) override { return 20; }
    // Asks the table for a spare first and builds a view only when there is none. A view left
    // unnamed cannot be found under "Row", so it does not come back this way.
    TableRowView* tableViewRowViewForRow(TableView* table, qint64) override
    {
        if (TableRowView* spare = table->makeRowViewWithIdentifier(QStringLiteral("Row")))
            return spare;
        ++rowViewsMade;
        auto* view = new TableRowView;
        if (identified)
            view->setObjectName(QStringLiteral("Row"));
        return view;
    }
    // The object name is the key for getting a cell back, the text is its content. The text is set
    // on both paths, because a label that comes back still carries the row it showed before.
    QWidget* tableViewViewForTableColumnRow(TableView* table, int, qint64 row) override
    {
        auto* label = qobject_cast<QLabel*>(table->makeViewWithIdentifier(kindOf(row)));
        if (!label) {
            ++cellsMade;
            label = new QLabel;
            label->setObjectName(kindOf(row));
        }
        label->setText(kindOf(row) + QString::number(row));
        return label;
    }
};

// Gives one entry a row as name:text, so "B:B1" shows that the label's kind and content agree. A
// cell that is missing, is no label or is not visible gives an empty string. The table must be
// shown before the call, since isVisible is false under a hidden parent.
QStringList shownTexts(TableView& table)
{
    QStringList texts;
    for (qint64 row = 0; row < table.numberOfRows(); ++row) {
        auto* label = qobject_cast<QLabel*>(table.viewAtColumnRow(0, row, false));
        texts << (label && label->isVisible() ? label->objectName() + ":" + label->text() : QString());
    }
    return texts;
}

// Grabbing draws the widget with its children, so where a child paints nothing the parent's
// background is read.
QColor pixelOf(QWidget& widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

}  // namespace

class tst_PZTableView : public QObject {
    Q_OBJECT
private slots:
    // The five rows end at y 100, the first point below them: 99 / 20 gives row 4, while 100 must
    // report nothing instead of a row 5.
    void clickReportsTheRowUnderIt_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<QList<qint64>>("reported");
        QTest::newRow("first row") << 5 << QList<qint64>{0};
        QTest::newRow("row 1") << 30 << QList<qint64>{1};
        QTest::newRow("last row") << 99 << QList<qint64>{4};
        QTest::newRow("below the last row") << 100 << QList<qint64>{};
        QTest::newRow("far below") << 180 << QList<qint64>{};
    }
    void clickReportsTheRowUnderIt()
    {
        QFETCH(int, y);
        QFETCH(QList<qint64>, reported);
        Table t;
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(50, y));
        QCOMPARE(t.fixture.clicked, reported);
    }

    // A click on the empty part is not swallowed: it clears the selection and leaves the clicked
    // row at -1, the value for no row.
    void clickBelowTheRowsStillReachesTheTable()
    {
        Table t;
        t.table.selectRow(2);
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(50, 150));
        QCOMPARE(t.table.selectedRow(), qint64(-1));
        QCOMPARE(t.table.clickedRow(), qint64(-1));
    }

    // The press at y 65 lies in row 3 (60 to 79) and the release at 105 lies below the rows. The
    // row is fixed at the press but reported only once the button is up.
    void dragIsReportedAsThePressedRowAfterRelease()
    {
        Table t;
        QTest::mousePress(t.viewport(), Qt::LeftButton, {}, QPoint(50, 65));
        QVERIFY(t.fixture.clicked.isEmpty());
        QTest::mouseMove(t.viewport(), QPoint(50, 105));
        QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, QPoint(50, 105));
        QCOMPARE(t.fixture.clicked, QList<qint64>{3});
        QCOMPARE(t.table.selectedRow(), qint64(3));
    }

    void clickOnACellViewReachesTheDelegate()
    {
        Table t;
        QWidget* cell = t.table.viewAtColumnRow(0, 2, false);
        QVERIFY(cell);
        // The point is in the label's own coordinates. Read as a table position, y 5 would be row
        // 0, so the report of row 2 shows that the click was traced to the cell's row.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(t.fixture.clicked, QList<qint64>{2});
        QCOMPARE(t.table.rowForView(cell), qint64(2));
    }

    void scrolledClickUsesContentCoordinates()
    {
        Table t;
        t.fixture.rows = 50;
        t.table.reloadData();
        t.table.scrollRowToVisible(40);
        const QRect r = t.table.rectOfRow(40);
        // rectOfRow gives content coordinates, here a centre at y 809, while a mouse event needs
        // viewport ones. The content point under the viewport's origin is the scroll offset, so
        // taking it away converts the one into the other.
        const QPoint inViewport(10, r.center().y() - t.table.contentPointFromViewport(QPoint()).y());
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, inViewport);
        QCOMPARE(t.fixture.clicked, QList<qint64>{40});
    }

    void withoutExtendedDelegateIsAPlainTable()
    {
        Table t;
        // The plain delegate stays set, so y 45 still selects row 2; only the report of the click
        // goes.
        t.table.setExtendedDelegate(nullptr);
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(50, 45));
        QCOMPARE(t.table.selectedRow(), qint64(2));
        QVERIFY(t.fixture.clicked.isEmpty());
    }

    void doubleClickRunsTheDoubleActionAndReports()
    {
        Table t;
        // Starts at -2 because -1 already means no row, so an action that never ran can be told
        // from one that found no row.
        qint64 doubleClicked = -2;
        t.table.setDoubleAction([&](TableView* table) { doubleClicked = table->clickedRow(); });
        // What a real double click delivers: press, release, double click, release.
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, QPoint(50, 25));
        QTest::mouseDClick(t.viewport(), Qt::LeftButton, {}, QPoint(50, 25));
        QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, QPoint(50, 25));
        QCOMPARE(doubleClicked, qint64(1));
        // The plain click and the double click report once each, so row 1 stands twice.
        QCOMPARE(t.fixture.clicked, (QList<qint64>{1, 1}));
    }

    // Five rows of 20 end at 100; a table reloaded as empty gives 0 and not the old end.
    void yPositionPastLastRow()
    {
        Table t;
        QCOMPARE(t.table.yPositionPastLastRow(), 100.0);
        t.fixture.rows = 0;
        t.table.reloadData();
        QCOMPARE(t.table.yPositionPastLastRow(), 0.0);
    }

    // An inserted row starts a whole row size away and ends at 0, a removed one starts at 0 and
    // ends a whole size away. Inserted with slide up, half way: 20 * (1 - 0.5) = 10 below its
    // place. Progress is held to 1, so 3.0 moves a removed row by 20, not 60, and an animation
    // without a slide gives no offset.
    void slideOffsets_data()
    {
        QTest::addColumn<int>("animation");
        QTest::addColumn<bool>("removing");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("inserted, slide up, start") << int(TableView::AnimationSlideUp) << false << 0.0 << QPoint(0, 20);
        QTest::newRow("inserted, slide up, half") << int(TableView::AnimationSlideUp) << false << 0.5 << QPoint(0, 10);
        QTest::newRow("inserted, slide up, end") << int(TableView::AnimationSlideUp) << false << 1.0 << QPoint(0, 0);
        QTest::newRow("removed, slide left, start") << int(TableView::AnimationSlideLeft) << true << 0.0 << QPoint(0, 0);
        QTest::newRow("removed, slide left, end") << int(TableView::AnimationSlideLeft) << true << 1.0 << QPoint(-200, 0);
        QTest::newRow("removed, slide down, half") << int(TableView::AnimationSlideDown) << true << 0.5 << QPoint(0, 10);
        QTest::newRow("inserted, slide right, start") << int(TableView::AnimationSlideRight) << false << 0.0 << QPoint(-200, 0);
        QTest::newRow("no slide") << int(TableView::AnimationFade) << true << 0.5 << QPoint(0, 0);
        QTest::newRow("past the end") << int(TableView::AnimationSlideDown) << true << 3.0 << QPoint(0, 20);
    }

    void slideOffsets()
    {
        QFETCH(int, animation);
        QFETCH(bool, removing);
        QFETCH(qreal, progress);
        QFETCH(QPoint, offset);
        QCOMPARE(TableView::slideOffset(animation, QSize(200, 20), progress, removing), offset);
    }

    void insertedRowSlidesIntoItsPlace()
    {
        Table t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        t.fixture.rows = 6;
        // The view is put at the start of its slide inside this call: no events are handled before
        // the geometry is compared below.
        t.table.insertRows(1, 1, TableView::AnimationSlideUp);
        TableRowView* inserted = t.table.rowViewAtRow(1, false);
        QVERIFY(inserted);
        const QRect place = t.table.rectOfRow(1);
        // It starts one row below its place and rises into it.
        QCOMPARE(inserted->geometry(), place.translated(0, 20));
        QVERIFY(t.table.isSliding());
        QTRY_COMPARE(inserted->geometry(), place);
        QTRY_VERIFY(!t.table.isSliding());
    }

    void removedRowSlidesOutItsWay()
    {
        Table t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        // A guarded pointer, because the view is deleted when its slide ends and the test waits
        // for that.
        QPointer<TableRowView> leaving = t.table.rowViewAtRow(2, false);
        QVERIFY(leaving);
        const QRect place = leaving->geometry();
        t.fixture.rows = 4;
        t.table.removeRows(2, 1, TableView::AnimationSlideLeft);
        QCOMPARE(t.table.numberOfRows(), 4);
        // The rest closes up at once; the leaving row moves left only, then goes.
        QVERIFY(t.table.rowViewAtRow(2, false) != leaving.data());
        // The view may be gone before a retry catches it on its way, so its deletion counts as
        // well, and its y is compared only while it exists.
        QTRY_VERIFY(!leaving || leaving->geometry().x() < -50);
        if (leaving)
            QCOMPARE(leaving->geometry().y(), place.y());
        QTRY_VERIFY(!leaving);
        QVERIFY(!t.table.isSliding());
    }

    void movedRowSlidesFromItsOldPlace()
    {
        Table t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        TableRowView* moved = t.table.rowViewAtRow(3, false);
        QVERIFY(moved);
        const QRect oldPlace = moved->geometry();
        t.table.selectRow(3);
        // A move leaves the row count alone, so the fixture is not touched. The view and the
        // selection go to index 0 at once, while the geometry still starts from the old place at y
        // 60.
        t.table.moveRowAtIndex(3, 0);
        QCOMPARE(t.table.rowViewAtRow(0, false), moved);
        QCOMPARE(t.table.selectedRow(), 0);
        QCOMPARE(moved->geometry(), oldPlace);
        QTRY_COMPARE(moved->geometry(), t.table.rectOfRow(0));
        QCOMPARE(t.table.rowViewAtRow(1, false)->geometry(), t.table.rectOfRow(1));
    }

    // A page of rows at once: the rows there keep their views and places in
    // order, the new ones stand in their places with no slide, and a row
    // already sliding ends its slide in its new place.
    void rowsInsertedTogetherShowAtOnce()
    {
        Table t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        t.fixture.rows = 6;
        t.table.insertRows(1, 1, TableView::AnimationSlideUp);
        TableRowView* sliding = t.table.rowViewAtRow(1, false);
        TableRowView* third = t.table.rowViewAtRow(2, false);
        QVERIFY(sliding && third && t.table.isSliding());
        t.table.selectRow(2);
        t.fixture.rows = 9;
        // The numbers are places in the finished table. The six old rows fill what 0, 3 and 8
        // leave free, landing at 1, 2, 4, 5, 6 and 7: the sliding row goes from 1 to 2 and the
        // selected one from 2 to 4.
        t.table.insertRowsAt({0, 3, 8});
        QCOMPARE(t.table.numberOfRows(), qint64(9));
        QCOMPARE(t.table.rowViewAtRow(2, false), sliding);
        QCOMPARE(t.table.rowViewAtRow(4, false), third);
        QCOMPARE(t.table.selectedRow(), qint64(4));
        for (qint64 row : {0, 3}) {
            TableRowView* made = t.table.rowViewAtRow(row, false);
            QVERIFY(made);
            QCOMPARE(made->geometry(), t.table.rectOfRow(row));
        }
        QTRY_VERIFY(!t.table.isSliding());
        QCOMPARE(sliding->geometry(), t.table.rectOfRow(2));
        for (qint64 row = 0; row < 9; ++row)
            QCOMPARE(t.table.rectOfRow(row).top(), int(row) * 20);
    }

    // Places must rise strictly and fit the finished count. Two rows added to five make seven with
    // 6 as the last place, so 7 is one too far.
    void rowsInsertedTogetherRefuseBadPlaces_data()
    {
        QTest::addColumn<QList<qint64>>("rows");
        QTest::newRow("not ascending") << QList<qint64>{2, 1};
        QTest::newRow("twice") << QList<qint64>{1, 1};
        QTest::newRow("past the end") << QList<qint64>{0, 7};
        QTest::newRow("negative") << QList<qint64>{-1};
    }

    // A bad list is refused as a whole: with 0 and 7, even the valid 0 is not inserted.
    void rowsInsertedTogetherRefuseBadPlaces()
    {
        QFETCH(QList<qint64>, rows);
        Table t;
        t.table.insertRowsAt(rows);
        QCOMPARE(t.table.numberOfRows(), qint64(5));
    }

    // Two rows put ahead of the selected row 2 push it to 4, one taken from ahead pulls it back to
    // 3, and removing row 3 itself leaves -1. The fixture's count is set before each call to what
    // the table will hold after it.
    void insertAndRemoveKeepTheSelection()
    {
        Table t;
        t.table.selectRow(2);
        t.fixture.rows = 7;
        t.table.insertRows(0, 2);
        QCOMPARE(t.table.selectedRow(), qint64(4));
        t.fixture.rows = 6;
        t.table.removeRows(0, 1);
        QCOMPARE(t.table.selectedRow(), qint64(3));
        t.fixture.rows = 5;
        t.table.removeRows(3, 1);
        QCOMPARE(t.table.selectedRow(), qint64(-1));
        QCOMPARE(t.table.numberOfRows(), qint64(5));
    }

    // Row views.

    void separatorAlongTheBottom_data()
    {
        QTest::addColumn<bool>("hideGrid");
        QTest::addColumn<QColor>("gridColor");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("own colour") << false << QColor(Qt::blue) << QColor(Qt::blue);
        // An invalid colour counts as no choice, and the system's grid colour is drawn.
        QTest::newRow("grid colour by default") << false << QColor() << ColorPlenzo::systemGridColor();
        QTest::newRow("hidden") << true << QColor(Qt::blue) << QColor(Qt::white);
    }
    void separatorAlongTheBottom()
    {
        QFETCH(bool, hideGrid);
        QFETCH(QColor, gridColor);
        QFETCH(QColor, expected);
        // The white parent shows wherever the row view draws nothing, so a hidden separator reads
        // as white.
        QWidget background;
        background.setAutoFillBackground(true);
        QPalette palette = background.palette();
        palette.setColor(QPalette::Window, Qt::white);
        background.setPalette(palette);
        background.resize(100, 20);
        auto* row = new PZTableRowView(&background);
        row->resize(100, 20);
        row->setHideGrid(hideGrid);
        row->setGridColor(gridColor);
        QCOMPARE(row->separatorRect(), QRect(0, 19, 100, 1));
        QCOMPARE(pixelOf(background, QPoint(50, 19)), expected);
        // One pixel further up is white again, so the line is no thicker than its rectangle.
        QCOMPARE(pixelOf(background, QPoint(50, 18)), QColor(Qt::white));
    }

    // Four rows need two cells of either kind both before and after the kinds change places, so
    // the same four labels are enough if the table gives them back while it reloads.
    void aReloadFillsTheViewsItHas()
    {
        ReusingFixture fixture;
        TableView table;
        table.resize(200, 200);
        table.setDataSource(&fixture);
        table.setDelegate(&fixture);
        table.reloadData();
        table.show();
        QCOMPARE(shownTexts(table), (QStringList{"A:A0", "B:B1", "A:A2", "B:B3"}));
        QList<QPointer<QWidget>> cellsBefore;
        for (qint64 row = 0; row < table.numberOfRows(); ++row)
            cellsBefore << table.viewAtColumnRow(0, row, false);

        // Every row changes its kind: the cells move between the row views.
        fixture.shift = 1;
        table.reloadData();
        // deleteLater waits for the event loop. Running such deletes here makes the guarded
        // pointers show whether a cell was thrown away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(shownTexts(table), (QStringList{"B:B0", "A:A1", "B:B2", "A:A3"}));
        QCOMPARE(fixture.rowViewsMade, 4);
        QCOMPARE(fixture.cellsMade, 4);
        for (const QPointer<QWidget>& cell : std::as_const(cellsBefore))
            QVERIFY(cell);
        QCOMPARE(table.spareRowViewCount(), 0);

        // Fewer rows: the views left over are kept out of sight and cannot be hit.
        fixture.rows = 2;
        table.reloadData();
        QCOMPARE(shownTexts(table), (QStringList{"B:B0", "A:A1"}));
        QCOMPARE(table.spareRowViewCount(), 2);
        int visible = 0;
        // Hidden row views turn up in this search as well, so visibility picks out the ones that
        // must belong to a row.
        for (auto* view : table.viewport()->findChildren<TableRowView*>(Qt::FindDirectChildrenOnly)) {
            if (view->isVisible()) {
                ++visible;
                QVERIFY(table.rowForView(view) >= 0);
            }
        }
        QCOMPARE(visible, 2);
        // And they come back when rows do.
        fixture.rows = 4;
        table.reloadData();
        QCOMPARE(shownTexts(table), (QStringList{"B:B0", "A:A1", "B:B2", "A:A3"}));
        QCOMPARE(fixture.rowViewsMade, 4);
        QCOMPARE(fixture.cellsMade, 4);
    }

    // With no name to find them by, row views are not kept: the first reload makes 4 and the
    // second 4 more, which gives the 8 below, and the old ones are deleted instead of becoming
    // spares.
    void rowViewsWithoutIdentifierGoWithTheirRows()
    {
        ReusingFixture fixture;
        fixture.identified = false;
        TableView table;
        table.resize(200, 200);
        table.setDataSource(&fixture);
        table.setDelegate(&fixture);
        table.reloadData();
        table.show();
        const QPointer<TableRowView> first = table.rowViewAtRow(0, false);
        QVERIFY(first);
        table.reloadData();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QCOMPARE(table.spareRowViewCount(), 0);
        QCOMPARE(fixture.rowViewsMade, 8);
        QCOMPARE(shownTexts(table), (QStringList{"A:A0", "B:B1", "A:A2", "B:B3"}));
    }

    void reloadingARowFillsItsOwnCell()
    {
        ReusingFixture fixture;
        TableView table;
        table.resize(200, 200);
        table.setDataSource(&fixture);
        table.setDelegate(&fixture);
        table.reloadData();
        table.show();
        QWidget* cell = table.viewAtColumnRow(0, 1, false);
        fixture.shift = 2;
        // A shift of 2 leaves row 1 at kind "B", so its own label fits again. The table has to
        // offer that label to the delegate during this call, or a fifth cell would be made.
        table.reloadDataForRows({1});
        QCOMPARE(table.viewAtColumnRow(0, 1, false), cell);
        QCOMPARE(fixture.cellsMade, 4);
        QCOMPARE(shownTexts(table).at(1), QStringLiteral("B:B1"));
    }

    void selectedRowIsTinted()
    {
        QWidget background;
        background.setAutoFillBackground(true);
        QPalette palette = background.palette();
        palette.setColor(QPalette::Window, Qt::white);
        background.setPalette(palette);
        background.resize(100, 20);
        auto* row = new PZTableRowView(&background);
        row->resize(100, 20);
        row->setHideGrid(true);
        QCOMPARE(pixelOf(background, QPoint(50, 10)), QColor(Qt::white));

        row->setSelected(true);
        // Half of the stock selection grey over white.
        const QColor grey = ColorPlenzo::systemSecondarySelectedControlColor();
        const QColor tinted = pixelOf(background, QPoint(50, 10));
        QVERIFY2(std::abs(tinted.red() - (255 + grey.red()) / 2) <= 2, qPrintable(tinted.name()));

        // This colour brings its own alpha, which is used as it is: 255 * (1 - 128 / 255) is 127
        // for green, while halving it once more would give about 191. Red is 255 in both layers
        // and stays so.
        row->setSecondarySelectedControlColor(QColor(255, 0, 0, 128));
        const QColor red = pixelOf(background, QPoint(50, 10));
        QCOMPARE(red.red(), 255);
        QVERIFY(std::abs(red.green() - 127) <= 2);
    }
};

QTEST_MAIN(tst_PZTableView)
#include "tst_PZTableView.moc"
