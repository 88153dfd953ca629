/*
 * Stands between the timeline model and the table that draws it. The model reports changes through
 * the timeline callbacks, which become row operations on the table; the table asks back here for
 * row views and hands clicks to the model. Button presses in a row come back with a binder id and
 * go to the model for accept and reject, or to the delegate for join and start. Whatever needs the
 * application goes out through m_delegate, which is tested before each use because it may be
 * unset. Changes to the row list or its loading state also recompute the popover size.
 */
#include "Popup/PZStatusItemPopupViewController.h"

#include "Helpers/Categories/ColorPlenzo.h"
#include "Helpers/Views/PZTableView.h"
#include "Platform/LocalizedString.h"
#include "Popup/PZOpenTimelineButton.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"
#include "Popup/PZTimelineAttachView.h"
#include "Popup/PZTimelineStatusBarView.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Popup/PZTimelineCellFiller.h"
#include "Popup/PZFillOnShow.h"

#include <QPalette>
#include <QVariantAnimation>
#include <QVBoxLayout>

// The members are initialised in declaration order, which matters here: the empty label and the
// history button take m_emptyView as parent, so it has to be created first. The model exists
// before the table is given this object as data source, so a row count can be answered from then
// on.
PZStatusItemPopupViewController::PZStatusItemPopupViewController(QWidget* parent)
    : QWidget(parent)
    , m_model(new PZTimelineModel(this, this))
    , m_table(new PZTableView(this))
    , m_emptyView(new QWidget(this))
    , m_emptyLabel(new QLabel(m_emptyView))
    , m_loadingLabel(new QLabel(this))
    , m_openTimelineButton(new PZOpenTimelineButton(m_emptyView))
    , m_statusbarView(new PZTimelineStatusBarView(this))
    , m_attachBar(new PZTimelineAttachView(this))
{
    QPalette background = palette();
    background.setColor(QPalette::Window, ColorPlenzo::plenzoBackgroundColorStyle2());
    setPalette(background);
    setAutoFillBackground(true);

    // Applies to meeting rows as well, and updateContentSize() reads it back from the table to
    // work out the popover height.
    m_table->setRowHeight(PZTimeLineTopicCellView::kRowHeight);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setExtendedDelegate(this);
    // The row is read from the table when the double click happens, so rows inserted or moved
    // since setup do not matter.
    m_table->setDoubleAction([this](TableView*) { m_model->doubleClickCell(m_table->clickedRow()); });

    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setText(emptyStateText(false));
    m_openTimelineButton->setText(localizedString(QStringLiteral("View History")));
    connect(m_openTimelineButton, &QAbstractButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->statusItemPopupViewControllerOpenTimeline(this);
    });
    // The equal stretches above and below keep the label and the button together in the vertical
    // centre.
    auto* emptyLayout = new QVBoxLayout(m_emptyView);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(8);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(m_openTimelineButton, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);

    // The attach bar is in no layout. It starts beneath its siblings, and its place comes from
    // setAttachBarBottomConstant() alone.
    m_attachBar->lower();
    connect(m_statusbarView, &PZTimelineStatusBarView::mouseEnteredButtons, this,
            &PZStatusItemPopupViewController::timelineStatusBarViewMouseEntered);
    connect(m_statusbarView, &PZTimelineStatusBarView::mouseExitedButtons, this,
            &PZStatusItemPopupViewController::timelineStatusBarViewMouseExited);
    connect(m_statusbarView, &PZTimelineStatusBarView::updateButtonWithTitle, this,
            [this](int, const QString& title) { m_attachBar->tooltipTextField()->setText(title); });
    // Ties a status bar button to one delegate operation. The delegate is looked up at click time,
    // so setDelegate() may be called after construction, and calling through the member pointer
    // still reaches the override of a virtual operation.
    const auto forward = [this](int button, void (PZStatusItemPopupViewControllerDelegate::*operation)(PZStatusItemPopupViewController*)) {
        connect(m_statusbarView->button(button), &QAbstractButton::clicked, this, [this, operation] {
            if (m_delegate)
                (m_delegate->*operation)(this);
        });
    };
    forward(PZTimelineStatusBarView::Upload, &PZStatusItemPopupViewControllerDelegate::statusItemPopupViewControllerUploadFile);
    forward(PZTimelineStatusBarView::Clip,
            &PZStatusItemPopupViewControllerDelegate::statusItemPopupViewControllerClipRectangleScreen);
    forward(PZTimelineStatusBarView::Record, &PZStatusItemPopupViewControllerDelegate::statusItemPopupViewControllerRecordScreen);
    forward(PZTimelineStatusBarView::Meet, &PZStatusItemPopupViewControllerDelegate::statusItemPopupViewControllerOpenModel);
    // The filled background makes the status bar opaque, so the attach bar cannot show through
    // while it is tucked behind.
    QPalette bar = m_statusbarView->palette();
    bar.setColor(QPalette::Window, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    m_statusbarView->setPalette(bar);
    m_statusbarView->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The table and the empty view have the same stretch, and refreshTimeline() shows one of them
    // at a time. A hidden widget takes no room in the layout, so the visible one gets the whole
    // area.
    layout->addWidget(m_table, 1);
    layout->addWidget(m_emptyView, 1);
    m_loadingLabel->setTextFormat(Qt::PlainText);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_loadingLabel->setContentsMargins(8, 4, 8, 4);
    m_loadingLabel->setWordWrap(true);
    m_loadingLabel->hide();
    layout->addWidget(m_loadingLabel);
    layout->addWidget(m_statusbarView);
    // The width has to be set before refreshTimeline(), because updateContentSize() passes the
    // current width to the model.
    resize(kWidth, 300);
    refreshTimeline();
}

// The table is a child widget, so it is deleted in the QWidget destructor, after the data source
// and delegate parts of this object are gone. Clearing the three pointers here keeps the table
// from calling into them during that time.
PZStatusItemPopupViewController::~PZStatusItemPopupViewController()
{
    m_table->setDataSource(nullptr);
    m_table->setDelegate(nullptr);
    m_table->setExtendedDelegate(nullptr);
}

// The layout does not move the attach bar, so it is placed again from the status bar's geometry
// with the offset it already had.
void PZStatusItemPopupViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setAttachBarBottomConstant(m_attachBarBottomConstant);
}

// The one place that changes the offset, so the stored value and the bar's geometry stay in step.
// The range in use runs from -30, hidden, to 0, fully shown.
void PZStatusItemPopupViewController::setAttachBarBottomConstant(int constant)
{
    m_attachBarBottomConstant = constant;
    m_attachBar->setGeometry(PZTimelineAttachView::frameFor(m_statusbarView->geometry(), constant));
}

// Acts while the bar is hidden or partly hidden. The order of the two raises matters: the attach
// bar comes above the rows, then the status bar above it, so the attach bar never covers the
// buttons.
void PZStatusItemPopupViewController::timelineStatusBarViewMouseEntered()
{
    if (m_attachBarBottomConstant < 0) {
        m_attachBar->raise();
        m_statusbarView->raise();
        setAttachBarBottomConstant(0);
    }
}

// Only a fully shown bar is put away at once. If hideAttachBar() has it at, say, -12, this does
// nothing and the animation carries on to -30.
void PZStatusItemPopupViewController::timelineStatusBarViewMouseExited()
{
    if (m_attachBarBottomConstant == 0)
        setAttachBarBottomConstant(-30);
}

// Slides from the current offset rather than from 0, so a bar that is already partly hidden does
// not jump back first. The animation deletes itself when it stops.
void PZStatusItemPopupViewController::hideAttachBar()
{
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_attachBarBottomConstant);
    animation->setEndValue(-30);
    animation->setDuration(200);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setAttachBarBottomConstant(value.toInt()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Builds a new view for the row; a negative row or one without a board gives null. The kind of
// board picks the view class, and only meeting rows have Join and Start to connect.
QWidget* PZStatusItemPopupViewController::tableViewViewForTableColumnRow(TableView*, int, qint64 row)
{
    if (row < 0)
        return nullptr;
    const CUserBoardPtr board = m_model->boardAt(row);
    if (!board)
        return nullptr;
    if (board->isMeet()) {
        auto* view = new PZTimeLineTopicMeetCellView();
        // The texts are made when the row is first seen; the row knows its binder at once.
        view->setBoardId(board->getBoardId());
        // The fill works on the captured board and not on the row number, which may mean another
        // binder by the time the row is shown.
        PZFillOnShow::fillWhenShown(view, [view, board] { PZTimelineCellFiller::updateMeetCell(view, board); });
        connect(view, &PZTimeLineTopicMeetCellView::acceptClicked, this, &PZStatusItemPopupViewController::acceptButtonPressed);
        connect(view, &PZTimeLineTopicMeetCellView::rejectClicked, this, &PZStatusItemPopupViewController::rejectButtonPressed);
        connect(view, &PZTimeLineTopicMeetCellView::joinClicked, this, &PZStatusItemPopupViewController::joinMeetButtonPressed);
        connect(view, &PZTimeLineTopicMeetCellView::startClicked, this, &PZStatusItemPopupViewController::startMeetButtonPressed);
        return view;
    }
    auto* view = new PZTimeLineTopicCellView();
    view->setBoardId(board->getBoardId());
    PZFillOnShow::fillWhenShown(view, [view, board] { PZTimelineCellFiller::updateCell(view, board); });
    connect(view, &PZTimeLineTopicCellView::acceptClicked, this, &PZStatusItemPopupViewController::acceptButtonPressed);
    connect(view, &PZTimeLineTopicCellView::rejectClicked, this, &PZStatusItemPopupViewController::rejectButtonPressed);
    return view;
}

// The delegate joins by session key while the row knows only its binder id, so the board is looked
// up in the model's list. If the binder has left the list since the row was made, the click does
// nothing.
void PZStatusItemPopupViewController::joinMeetButtonPressed(const QString& boardId)
{
    for (const CUserBoardPtr& board : m_model->topicArray()) {
        if (board->getBoardId() == boardId && m_delegate) {
            m_delegate->statusItemPopupViewControllerJoinMeetWithSessionKey(this, board->getSessionKey());
            return;
        }
    }
}

void PZStatusItemPopupViewController::startMeetButtonPressed(const QString& boardId)
{
    if (m_delegate)
        m_delegate->statusItemPopupViewControllerStartMeetWithBoardId(this, boardId);
}

// The loading line is settled before the size is computed, because its visibility adds to the
// height.
void PZStatusItemPopupViewController::refreshTimeline()
{
    const bool empty = m_model->numberOfRows() == 0;
    m_table->setVisible(!empty);
    m_emptyView->setVisible(empty);
    showListLoading();
    updateContentSize();
}

QString PZStatusItemPopupViewController::emptyStateText(bool loading)
{
    return localizedString(loading ? QStringLiteral("Loading binders\u2026") : QStringLiteral("No New Update"));
}

// Picks which of two labels speaks. Loading with no rows puts the text in the empty state and
// hides the line; loading with rows shows the line. Once loading has ended with a failure the line
// shows even with no rows, under an empty state that says "No New Update".
void PZStatusItemPopupViewController::showListLoading()
{
    // With no rows yet, the empty state itself says that the list loads.
    const bool empty = m_model->numberOfRows() == 0;
    const bool loading = m_model->listLoading();
    m_emptyLabel->setText(emptyStateText(empty && loading));
    const QString text = empty && loading ? QString() : listLoadingText(loading, m_model->listLoadingFailure());
    m_loadingLabel->setText(text);
    m_loadingLabel->setVisible(!text.isEmpty());
}

// Loading wins over failure: with loading true and failure 5 the text is still the loading one,
// and the failure shows once loading ends.
QString PZStatusItemPopupViewController::listLoadingText(bool loading, qint32 failure)
{
    if (loading)
        return localizedString(QStringLiteral("Loading binders\u2026"));
    if (failure != 0)
        return localizedString(QStringLiteral("Not every binder could be loaded."));
    return QString();
}

void PZStatusItemPopupViewController::timelineListLoadingChanged()
{
    showListLoading();
    updateContentSize();
}

QSizeF PZStatusItemPopupViewController::updateContentSize()
{
    // The loading line stands between the rows and the status bar.
    const int below = m_statusbarView->height() + (m_loadingLabel->isVisibleTo(this) ? m_loadingLabel->sizeHint().height() : 0);
    const QSizeF size = m_model->preferredSize(width(), m_table->rowHeight(), kIntercellSpacing, below);
    if (m_delegate)
        m_delegate->statusItemPopupViewControllerResizeContent(this, size);
    return size;
}

void PZStatusItemPopupViewController::timelineReloadData() { m_table->reloadData(); }

namespace {

// Keeps the model free of the table's own animation constants. A value outside the three cases
// ends as no animation.
int tableAnimation(PZTimelineModelDelegate::RowAnimation animation)
{
    switch (animation) {
    case PZTimelineModelDelegate::RowAnimation::SlideUp:
        return TableView::AnimationSlideUp;
    case PZTimelineModelDelegate::RowAnimation::SlideLeft:
        return TableView::AnimationSlideLeft;
    case PZTimelineModelDelegate::RowAnimation::SlideDown:
        return TableView::AnimationSlideDown;
    }
    return TableView::AnimationNone;
}

}  // namespace

void PZStatusItemPopupViewController::timelineInsertRow(qsizetype row, RowAnimation animation)
{
    m_table->insertRows(row, 1, tableAnimation(animation));
}

void PZStatusItemPopupViewController::timelineInsertRows(const QList<qsizetype>& rows)
{
    // The copy converts the indexes to the table's 64-bit type, since qsizetype is narrower on
    // 32-bit platforms.
    m_table->insertRowsAt(QList<qint64>(rows.begin(), rows.end()));
}

void PZStatusItemPopupViewController::timelineRemoveRow(qsizetype row, RowAnimation animation)
{
    m_table->removeRows(row, 1, tableAnimation(animation));
}

void PZStatusItemPopupViewController::timelineMoveRow(qsizetype from, qsizetype to)
{
    m_table->moveRowAtIndex(from, to);
}

void PZStatusItemPopupViewController::timelineReloadRow(qsizetype row) { m_table->reloadDataForRows({qint64(row)}); }

void PZStatusItemPopupViewController::timelineRequestJoinMeet(const CUserBoardPtr& board)
{
    if (m_delegate)
        m_delegate->statusItemPopupViewControllerRequestJoinMeet(this, board);
}

void PZStatusItemPopupViewController::timelineUnRequestJoinMeet(const CUserBoardPtr& board)
{
    if (m_delegate)
        m_delegate->statusItemPopupViewControllerUnRequestJoinMeet(this, board);
}

void PZStatusItemPopupViewController::timelineUnreadCount(qint64 count)
{
    if (m_delegate)
        m_delegate->statusItemPopupViewControllerUnreadCount(this, count);
}

// Without a delegate the answer is false, the same as the delegate's default, so the model sees
// that the binder was not opened.
bool PZStatusItemPopupViewController::timelineOpenBoardId(const QString& boardId)
{
    return m_delegate && m_delegate->statusItemPopupViewControllerOpenBoardId(this, boardId);
}
