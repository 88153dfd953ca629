#pragma once
// A single-column, view-based table: every row is a TableRowView holding a
// cell view, both asked of the delegate when the row comes into sight. Rows
// have their own heights; one row at a time can be selected. A row view with
// an identifier (its object name) is kept when its row goes, cell and all,
// and handed back through makeRowViewWithIdentifier and makeViewWithIdentifier:
// a reload then fills the views it has instead of building new ones.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/TableRowView.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <QList>
#include <QPointer>

#include <functional>
#include <vector>

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual qint64 numberOfRowsInTableView(TableView* table) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The table takes over the views it is given; null gives an empty row,
    // respectively the default row view.
    virtual QWidget* tableViewViewForTableColumnRow(TableView*, int /*column*/, qint64 /*row*/) { return nullptr; }
    virtual TableRowView* tableViewRowViewForRow(TableView*, qint64 /*row*/) { return nullptr; }
    // A negative answer means the table's rowHeight.
    virtual double tableViewHeightOfRow(TableView*, qint64 /*row*/) { return -1; }
    virtual bool tableViewIsGroupRow(TableView*, qint64 /*row*/) { return false; }
    // How many rows from this one on share its height and group style; the
    // table asks the first of them only.
    virtual qint64 tableViewRowsLikeRow(TableView*, qint64 /*row*/) { return 1; }
    virtual bool tableViewShouldSelectRow(TableView*, qint64 /*row*/) { return true; }
    virtual void tableViewSelectionDidChange(TableView*) {}
};

class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Animation { AnimationNone = 0,
                     AnimationFade = 1,
                     AnimationGap = 2,
                     AnimationSlideUp = 0x10,
                     AnimationSlideDown = 0x20,
                     AnimationSlideLeft = 0x30,
                     AnimationSlideRight = 0x40,
                     AnimationEffectFade = 0x50 };

    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    // Neither is owned; owners clear them before they go.
    void setDataSource(TableViewDataSource* dataSource) { m_dataSource = dataSource; }
    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDelegate(TableViewDelegate* delegate) { m_delegate = delegate; }
    TableViewDelegate* delegate() const { return m_delegate; }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    int selectionHighlightStyle() const { return m_selectionHighlightStyle; }
    void setSelectionHighlightStyle(int style);

    void reloadData();
    // Asks again for the cell views of these rows.
    void reloadDataForRows(const QList<qint64>& rows);
    void noteHeightOfRowsChanged();
    // `count` rows from `row` on. The slide animations move the rows in or out;
    // the others show the change at once.
    void insertRows(qint64 row, qint64 count, int animation = AnimationNone);
    void removeRows(qint64 row, qint64 count, int animation = AnimationNone);
    // Rows that come together, at these places of the new table (ascending),
    // taken in one pass and shown at once, without a slide.
    void insertRowsAt(const QList<qint64>& rows);
    // Where a row now stands after rows were inserted at `inserted` (the new
    // places, ascending); -1 stays -1.
    static qint64 indexAfterInsertion(qint64 row, const QList<qint64>& inserted);
    // The row slides from its old place to its new one.
    void moveRowAtIndex(qint64 from, qint64 to);
    bool isSliding() const { return !m_slideRows.empty() || !m_leaving.empty(); }

    static constexpr int kSlideMs = 250;
    // Row views out of sight are kept up to this many before they are dropped,
    // and as many spare ones for reuse.
    static constexpr qsizetype kSpareRowViews = 64;
    // Where a sliding row sits relative to its place at `progress` (0 to 1): an
    // inserted row comes in moving the slide's way, a removed one leaves that way.
    static QPoint slideOffset(int animation, const QSize& rowSize, qreal progress, bool removing);

    qint64 numberOfRows() const { return qint64(m_rows.size()); }
    // In content coordinates: y from the top of the first row, not scrolled.
    QRect rectOfRow(qint64 row) const;
    qint64 rowAtPoint(const QPoint& contentPoint) const;
    QPoint contentPointFromViewport(const QPoint& viewportPoint) const;
    int contentHeight() const;

    // For the delegate while it is asked for a row's views: a row view of this
    // identifier that no row uses, with the cell it last held; null when none
    // is spare. What a spare view shows is the previous row's: fill all of it.
    TableRowView* makeRowViewWithIdentifier(const QString& identifier);
    // A cell of this identifier (its object name): the one the row being filled
    // holds, else one of a spare row view; null when there is none.
    QWidget* makeViewWithIdentifier(const QString& identifier);
    qsizetype spareRowViewCount() const { return qsizetype(m_spare.size()); }

    QWidget* viewAtColumnRow(int column, qint64 row, bool makeIfNecessary);
    TableRowView* rowViewAtRow(qint64 row, bool makeIfNecessary);
    // The row whose row view holds `view`; -1 when none does.
    qint64 rowForView(const QWidget* view) const;

    qint64 selectedRow() const { return m_selectedRow; }
    void selectRow(qint64 row);
    void deselectAll();
    // The row of the last click or double click; -1 for a click on no row.
    qint64 clickedRow() const { return m_clickedRow; }
    void setDoubleAction(std::function<void(TableView*)> action) { m_doubleAction = std::move(action); }
    void scrollRowToVisible(qint64 row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        double height = 0;
        int top = 0;
        bool group = false;
        QPointer<TableRowView> view;
        // Added to the row's place while it slides in; slideId names its slide.
        QPoint offset;
        int slideId = 0;
    };
    struct Slide {
        QPoint from;
        qint64 startMs = 0;
        int id = 0;
        // Where the row was last seen: kept up to date as rows come and go,
        // so a step does not search the rows for it.
        qint64 row = -1;
    };
    struct Leaving {
        QPointer<TableRowView> view;
        QRect place;
        int animation = 0;
        qint64 startMs = 0;
    };

    Row makeRow(qint64 row);
    // Rows from `first` on to `end`, asking once per run of like rows.
    void makeRows(qint64 first, qint64 end, std::vector<Row>& out);
    void relayout();
    void updateVisibleRows();
    TableRowView* materialize(qint64 row);
    void placeRowView(qint64 row);
    void dropRowView(Row& row);
    // Keeps a row view with an identifier for reuse, deletes any other.
    void retire(TableRowView* view);
    // Hides the spare views no row took again and deletes those past the limit.
    void settleSpares();
    TableRowView* fillRowView(qint64 row);
    void handleClick(QMouseEvent* event);
    void startSlide(qint64 row, const QPoint& from);
    void stepSlides();
    qint64 slidingRow(Slide& slide) const;
    void shiftSlides(const std::function<qint64(qint64)>& moved);

    TableViewDataSource* m_dataSource = nullptr;
    PZDelegatePointer<TableViewDelegate> m_delegate;
    std::vector<Row> m_rows;
    double m_rowHeight = 17;
    int m_selectionHighlightStyle = TableRowView::HighlightRegular;
    qint64 m_selectedRow = -1;
    qint64 m_clickedRow = -1;
    std::function<void(TableView*)> m_doubleAction;
    std::vector<Slide> m_slideRows;
    std::vector<Leaving> m_leaving;
    int m_nextSlideId = 1;
    QTimer* m_slideTimer = nullptr;
    std::vector<QPointer<TableRowView>> m_spare;
    // The row view whose cell the delegate is being asked for.
    QPointer<TableRowView> m_filling;
    QElapsedTimer m_clock;
};
