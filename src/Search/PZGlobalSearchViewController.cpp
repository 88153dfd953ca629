/*
 * Lists the contacts and binders that match a text, then adds binders the server finds.
 * searchContentForKey rebuilds the sections from what the models return at once and starts a
 * one-shot timer; when it fires, globalSearchBoardWithKeyword asks for a page, and
 * onBoardSearchRequestSuccess merges the answer into the same sections. The table's callbacks, the
 * clicks and the height all read their rows from m_sectionArray, so a change to it has to be
 * followed by reloadData. cleanup drops the models, and the next search makes new ones.
 */
#include "Search/PZGlobalSearchViewController.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZTableView.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/SdkError.h"
#include "SDK/UserContactModel.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "Search/PZGlobalSearchResultTableView.h"
#include "Search/PZGlobalSearchViewControllerDelegate.h"
#include "Search/PZGlobalSearchViewControllerUIDelegate.h"
#include "Search/PZSearchBoardView.h"
#include "Search/PZSearchContactCell.h"
#include "Search/PZSearchResultTableRow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace Rules = PZGlobalSearchResultRules;

namespace {
constexpr int kSectionColumnWidth = 70;

// "(Sales - North)", "(North)"; nothing without a department.
QString organisationLine(const CUserContactPtr& contact)
{
    const QString department = contact->getDepartment();
    if (department.isEmpty())
        return {};
    const QString division = contact->getDivision();
    // The division is joined outside the format, so a "%@" within it is left as it is.
    const QString text = division.isEmpty() ? department : division + StringFormat::fill(QStringLiteral(" - %@"), department);
    return StringFormat::fill(QStringLiteral("(%@)"), text);
}
}  // namespace

PZGlobalSearchViewController::PZGlobalSearchViewController(QWidget* parent)
    : QWidget(parent)
    , m_resultTableView(new PZTableView(this))
    , m_messageTextField(new QLabel(this))
{
    m_resultTableView->setDataSource(this);
    m_resultTableView->setDelegate(this);
    m_resultTableView->setRowHeight(kRowHeight);
    // Without tracking, Qt sends move events only while a button is held, and the row under the
    // pointer would not be selected on hover.
    m_resultTableView->viewport()->setMouseTracking(true);
    // Mouse events of a scrolling view go to its viewport, so the filter sits there and not on the
    // table.
    m_resultTableView->viewport()->installEventFilter(this);
    m_resultTableView->hide();
    m_messageTextField->setTextFormat(Qt::PlainText);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setText(localizedString(QStringLiteral("No Results Found")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_resultTableView);
    layout->addWidget(m_messageTextField);
    // Single shot: one server request for each start, with no repeat while the user reads the
    // results.
    m_serverTimer.setSingleShot(true);
    connect(&m_serverTimer, &QTimer::timeout, this, &PZGlobalSearchViewController::globalSearchBoardWithKeyword);
    reload();
}

// The table is a child widget, destroyed by the QWidget base after this body and the members are
// gone. It is therefore cut off from this object first, so that it cannot ask for rows while it is
// torn down.
PZGlobalSearchViewController::~PZGlobalSearchViewController()
{
    m_resultTableView->viewport()->removeEventFilter(this);
    m_resultTableView->setDataSource(nullptr);
    m_resultTableView->setDelegate(nullptr);
    if (m_contactModel)
        m_contactModel->cleanup();
    if (m_boardListViewModel)
        m_boardListViewModel->cleanup();
}

void PZGlobalSearchViewController::reload()
{
    // The old models are cleaned up before they are replaced, as they were given this view to
    // report to.
    if (m_contactModel)
        m_contactModel->cleanup();
    if (m_boardListViewModel)
        m_boardListViewModel->cleanup();
    m_contactModel = std::make_unique<UserContactModel>(this);
    m_boardListViewModel = std::make_unique<BoardListViewModel>(this);
}

void PZGlobalSearchViewController::cleanup()
{
    // Stopped first, so that no server search starts once the models are gone.
    m_serverTimer.stop();
    m_sectionArray.clear();
    // The table counts its rows through numberOfRows, so it is reloaded after the sections are
    // cleared and drops its rows.
    m_resultTableView->reloadData();
    m_resultTableView->hide();
    m_messageTextField->show();
    if (m_contactModel)
        m_contactModel->cleanup();
    if (m_boardListViewModel)
        m_boardListViewModel->cleanup();
    m_contactModel.reset();
    m_boardListViewModel.reset();
}

void PZGlobalSearchViewController::searchContentForKey(const QString& key)
{
    PZ_LOG_ENTRY();
    // After cleanup both models are null; a search brings them back, so the view can be used again
    // without a call to reload.
    if (!m_contactModel || !m_boardListViewModel)
        reload();
    // Stored before anything is searched: the filter, the timer's request and the check on late
    // answers all read it.
    m_searchContentKey = key;
    if (!key.isEmpty()) {
        generateFilterData();
        m_resultTableView->reloadData();
        updateContentSize();
        return;
    }
    // An emptied text also calls off the server search still waiting for the previous one.
    m_serverTimer.stop();
    m_sectionArray.clear();
    m_resultTableView->reloadData();
    updateContentSize();
    showProgress(false);
    m_messageTextField->show();
}

void PZGlobalSearchViewController::generateFilterData()
{
    // Progress stays on after the local rows are in, until the server answers or refuses the
    // request.
    showProgress(true);
    m_messageTextField->hide();
    m_sectionArray.clear();
    m_findFirstBinder = false;
    // Only the first item of a section is linked to it, which is what puts the title on that row
    // alone. The emptiness test must come before the append.
    auto append = [](const PZGlobalSearchResultSectionItemPtr& section, const std::shared_ptr<SdkObject>& object) {
        auto item = PZGlobalSearchResultItem::resultItemWithObject(object);
        if (section->allSubItems.isEmpty())
            item->sectionItem = section;
        section->allSubItems.append(item);
    };
    const QList<CUserContactPtr> contacts = m_contactModel->searchContactsWithKeyword(m_searchContentKey);
    if (!contacts.isEmpty()) {
        auto section = std::make_shared<PZGlobalSearchResultSectionItem>();
        section->title = localizedString(QStringLiteral("Contacts"));
        section->type = PZGlobalSearchResultSectionItem::Contacts;
        for (const CUserContactPtr& contact : contacts)
            append(section, contact);
        m_sectionArray.append(section);
    }
    QList<CUserBoardPtr> boards;
    // Binders are filtered here from the user's whole list, whereas the contact model does its own
    // matching.
    for (const CUserBoardPtr& board : m_boardListViewModel->getBoards()) {
        if (Rules::matches(board->getBoardName(), m_searchContentKey))
            boards.append(board);
    }
    // Ordered by display name without regard to case, so "alpha" comes before "Beta"; being
    // stable, the sort leaves equal names in the order of the list.
    std::stable_sort(boards.begin(), boards.end(), [](const CUserBoardPtr& l, const CUserBoardPtr& r) {
        return QString::compare(CUserBoardExtension::displayName(l), CUserBoardExtension::displayName(r), Qt::CaseInsensitive) < 0;
    });
    if (!boards.isEmpty()) {
        auto section = std::make_shared<PZGlobalSearchResultSectionItem>();
        section->title = localizedString(QStringLiteral("Topic"));
        section->type = PZGlobalSearchResultSectionItem::Binders;
        for (const CUserBoardPtr& board : std::as_const(boards))
            append(section, board);
        m_sectionArray.append(section);
        // The title now stands on a local binder, so the server's first binder must not carry it
        // again.
        m_findFirstBinder = true;
    }
    m_haveLoadedBinderCount = 0;
    // Starting a running timer restarts it. Three keys typed within the delay give three local
    // filterings but one server request, for the last key.
    m_serverTimer.start(Rules::kServerDelayMs);
}

void PZGlobalSearchViewController::globalSearchBoardWithKeyword()
{
    if (!m_boardListViewModel || m_searchContentKey.isEmpty())
        return;
    const qint32 code = m_boardListViewModel->searchBoardWithKeyword(m_searchContentKey, qint32(m_haveLoadedBinderCount),
                                                                     Rules::kPageSize);
    // kInvalid means the request was not taken, so progress ends here. After any other code it is
    // left on for the callbacks to end.
    if (code == SdkError::kInvalid) {
        PZ_LOG("search Board With a key of %d characters failed", int(m_searchContentKey.size()));
        showProgress(false);
        showMessageWhenEmpty();
    }
}

void PZGlobalSearchViewController::onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword)
{
    PZ_LOG("results count=%d", int(boards.size()));
    showProgress(false);
    // An answer to an earlier key must not add its binders to the rows of the current one. An
    // empty page changes no rows either, and the message appears only if there are none.
    if (boards.isEmpty() || keyword != m_searchContentKey) {
        showMessageWhenEmpty();
        return;
    }
    // Server binders join the section of the local ones if there is one. Otherwise a new section
    // goes to the end, which keeps binders below contacts.
    PZGlobalSearchResultSectionItemPtr section;
    for (const PZGlobalSearchResultSectionItemPtr& s : std::as_const(m_sectionArray)) {
        if (s->type == PZGlobalSearchResultSectionItem::Binders) {
            section = s;
            break;
        }
    }
    if (!section) {
        section = std::make_shared<PZGlobalSearchResultSectionItem>();
        section->title = localizedString(QStringLiteral("Topic"));
        section->type = PZGlobalSearchResultSectionItem::Binders;
        m_sectionArray.append(section);
    }
    for (qsizetype i = 0; i < boards.size(); ++i) {
        const CUserBoardPtr& board = boards.at(i);
        // The server may return binders already matched locally. With A and B listed, a page of B,
        // C and D adds only C and D, giving A, B, C, D.
        if (section->allSubItems.rowOfBinder(board->getBoardId()) >= 0)
            continue;
        auto item = PZGlobalSearchResultItem::resultItemWithObject(board);
        // The flag is false only when no binder matched locally. The section then starts empty, so
        // the page's first binder cannot be a duplicate and is sure to become the titled row.
        if (i == 0 && !m_findFirstBinder)
            item->sectionItem = section;
        section->allSubItems.append(item);
    }
    m_resultTableView->reloadData();
    updateContentSize();
}

void PZGlobalSearchViewController::onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword)
{
    PZ_LOG("code=%d, message=%@, key of %d characters", code, message, int(keyword.size()));
    // Local rows stay as they are after a failure; the message is shown only when there are none.
    showProgress(false);
    showMessageWhenEmpty();
}

void PZGlobalSearchViewController::showMessageWhenEmpty()
{
    // This only ever shows the message; hiding it is left to generateFilterData, at the start of
    // the next search.
    if (m_sectionArray.isEmpty())
        m_messageTextField->show();
}

void PZGlobalSearchViewController::showProgress(bool show)
{
    if (m_uiDelegate)
        m_uiDelegate->globalSearchViewControllerCancleShowProgress(this, show);
}

qint64 PZGlobalSearchViewController::numberOfRows() const
{
    qint64 rows = 0;
    for (const PZGlobalSearchResultSectionItemPtr& section : m_sectionArray)
        rows += section->allSubItems.size();
    return rows;
}

PZGlobalSearchResultItemPtr PZGlobalSearchViewController::itemAtRow(qint64 row) const
{
    // Takes each section's size off the row until it falls inside one. With sections of 2 and 3
    // items, row 3 is past the first, becomes 1, and gives the second item of the second section;
    // row 5 runs past both and gives null.
    for (const PZGlobalSearchResultSectionItemPtr& section : m_sectionArray) {
        // Negative rows, as for a point or a cell that is on no row, give null, so callers can
        // pass them on unchecked.
        if (row < 0)
            return nullptr;
        // The list holds a broader item type; the cast gives null for anything that is not a
        // result item.
        if (row < section->allSubItems.size())
            return std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.at(row));
        row -= section->allSubItems.size();
    }
    return nullptr;
}

QString PZGlobalSearchViewController::sectionTitleAtRow(qint64 row) const
{
    const PZGlobalSearchResultItemPtr item = itemAtRow(row);
    // The item's link to its section is weak, and unset on rows other than the titled ones. lock
    // then gives null and the title is empty.
    const PZGlobalSearchResultSectionItemPtr section = item ? item->sectionItem.lock() : nullptr;
    return section ? section->title : QString();
}

QWidget* PZGlobalSearchViewController::tableViewViewForTableColumnRow(TableView*, int, qint64 row)
{
    const PZGlobalSearchResultItemPtr item = itemAtRow(row);
    if (!item)
        return nullptr;
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sectionCell = new QLabel(sectionTitleAtRow(row), cell);
    sectionCell->setObjectName(QStringLiteral("SectionCell"));
    // Plain text, so that a title is never read as markup.
    sectionCell->setTextFormat(Qt::PlainText);
    // The column keeps its width on rows without a title too, which lines up the cells to its
    // right.
    sectionCell->setFixedWidth(kSectionColumnWidth);
    layout->addWidget(sectionCell);
    if (const auto contact = item->object<CUserContact>()) {
        auto* contactCell = new PZSearchContactCell(cell);
        contactCell->setPicture(item->image());
        contactCell->textField()->setText(item->title);
        contactCell->textField()->setToolTip(item->title);
        const QString second = organisationLine(contact);
        if (!second.isEmpty()) {
            contactCell->secondTextField()->setText(second);
            contactCell->secondTextField()->setToolTip(second);
        }
        auto* chat = new QPushButton(localizedString(QStringLiteral("Chat")), contactCell);
        chat->setObjectName(QStringLiteral("startChatButtton"));
        chat->setFlat(true);
        contactCell->layout()->addWidget(chat);
        // The row is looked up from the cell at the time of the click, not captured, because a
        // reload can change which row is which. The button lives inside the cell, so the captured
        // pointer is valid whenever the button is clicked.
        connect(chat, &QPushButton::clicked, this, [this, cell] { startNewChat(m_resultTableView->rowForView(cell)); });
        connect(contactCell->startMeetButton(), &QPushButton::clicked, this,
                [this, cell] { startMeet(m_resultTableView->rowForView(cell)); });
        layout->addWidget(contactCell, 1);
    } else if (item->object<CUserBoard>()) {
        auto* boardCell = new PZSearchBoardView(cell);
        boardCell->setPicture(item->image());
        boardCell->textField()->setText(item->title);
        boardCell->setToolTip(item->title);
        layout->addWidget(boardCell, 1);
    } else {
        // Neither a contact nor a binder: deleting the cell also deletes the label and layout
        // already put in it.
        delete cell;
        return nullptr;
    }
    PZGlobalSearchResultTableView::trackPointerOver(cell);
    return cell;
}

TableRowView* PZGlobalSearchViewController::tableViewRowViewForRow(TableView*, qint64)
{
    auto* rowView = new PZSearchResultTableRow;
    PZGlobalSearchResultTableView::trackPointerOver(rowView);
    return rowView;
}

bool PZGlobalSearchViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_resultTableView->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The event's position is relative to the visible part; it is turned into a content
            // position first, so that the right row is found when the list is scrolled.
            const qint64 row = m_resultTableView->rowAtPoint(m_resultTableView->contentPointFromViewport(at));
            // Off the rows the last selection stays.
            if (row >= 0)
                m_resultTableView->selectRow(row);
        } else if (event->type() == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Acts on release, on the row under the pointer at that moment. A point off the rows
            // needs no test here, since clickRow finds no item for it.
            clickRow(m_resultTableView->rowAtPoint(m_resultTableView->contentPointFromViewport(at)));
        }
    }
    // The event is not swallowed, so the table still handles it in its own way.
    return QWidget::eventFilter(watched, event);
}

void PZGlobalSearchViewController::clickRow(qint64 row)
{
    const PZGlobalSearchResultItemPtr item = itemAtRow(row);
    if (!item || !m_delegate)
        return;
    // A binder opens by its id; a click on a contact's row does the same as its Chat button.
    if (const auto board = item->object<CUserBoard>())
        m_delegate->globalSearchViewControllerOpenBoardWithId(this, board->getBoardId());
    else if (const auto contact = item->object<CUserContact>())
        m_delegate->globalSearchViewControllerStartChatWithEmail(this, contact->getEmail());
}

void PZGlobalSearchViewController::startNewChat(qint64 row)
{
    // The row may be stale or negative when it comes from a button; then there is no item and
    // nothing happens.
    const PZGlobalSearchResultItemPtr item = itemAtRow(row);
    const auto contact = item ? item->object<CUserContact>() : nullptr;
    if (contact && m_delegate)
        m_delegate->globalSearchViewControllerStartChatWithEmail(this, contact->getEmail());
}

void PZGlobalSearchViewController::startMeet(qint64 row)
{
    const PZGlobalSearchResultItemPtr item = itemAtRow(row);
    // A binder's row gives null here, so only contacts can start a meeting.
    const auto contact = item ? item->object<CUserContact>() : nullptr;
    if (contact && m_delegate)
        m_delegate->globalSearchViewControllerStartMeetWithEmail(this, contact->getEmail());
}

void PZGlobalSearchViewController::updateContentSize()
{
    const qint64 rows = numberOfRows();
    double height = kEmptyHeight;
    if (rows == 0) {
        m_resultTableView->hide();
    } else {
        m_resultTableView->show();
        // Three rows ask for 3 * 50 + 46 = 196. From 20 rows on the height stays at 20 * 50 + 46 =
        // 1046, and the table has to scroll.
        height = double(std::min<qint64>(rows, kMostRowsShown)) * kRowHeight + 46;
    }
    // The view does not resize itself: it tells the delegate the size it wants, keeping its
    // present width.
    if (m_delegate)
        m_delegate->globalSearchViewControllerResizeContent(this, QSizeF(width(), height));
}
