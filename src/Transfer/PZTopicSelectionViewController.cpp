/*
 * Keeps a full list and a shown list of the same shared entities and feeds the shown one to the
 * table. The model's conversations enter through reloadData, which drops ineligible binders and
 * sorts the rest; a search then swaps the shown list for a subset, and a click flips a flag on the
 * entity, so the flag survives the swap. Model callbacks change the lists and then tell the table.
 * The lists work before a view exists, so code that can run before view() tests the widgets for
 * null.
 */
#include "Transfer/PZTopicSelectionViewController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZCoverImageView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Helpers/Views/YRShadowScrollView.h"
#include "Platform/LocalizedString.h"
#include "SDK/BoardListViewModel.h"
#include "Transfer/PZBoardPicture.h"
#include "Transfer/PZNewBinderWindowController.h"
#include "Transfer/PZSelectionTopicCellView.h"
#include "Transfer/PZTopicListRules.h"
#include "Transfer/PZTopicSelectionTableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

PZTopicSelectionViewController::PZTopicSelectionViewController()
    : m_userContactModel(std::make_unique<UserContactModel>(this))
{
    // No table exists yet, so this fills the lists alone; loadView asks for the rows later.
    reloadData(m_userContactModel->getConversations());
}

PZTopicSelectionViewController::~PZTopicSelectionViewController()
{
    // m_view is a member and is destroyed after this body, so the table is cut off from this
    // object first. Otherwise it could call back into a half-destroyed controller.
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
        m_tableView->setExtendedDelegate(nullptr);
        m_tableView->setMouseDelegate(nullptr);
    }
    if (m_userContactModel)
        m_userContactModel->cleanup();
    if (m_boardListViewModle)
        m_boardListViewModle->cleanup();
}

QWidget* PZTopicSelectionViewController::view()
{
    if (!m_view)
        loadView();
    return m_view.get();
}

void PZTopicSelectionViewController::loadView()
{
    m_view = std::make_unique<QWidget>();
    m_view->setObjectName(QStringLiteral("PZTopicSelectionView"));
    m_view->setAutoFillBackground(true);
    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_view->setPalette(pal);
    auto* layout = new QVBoxLayout(m_view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_searchField = new QLineEdit(m_view.get());
    m_searchField->setPlaceholderText(localizedString(QStringLiteral("Search")));
    m_searchField->setClearButtonEnabled(true);
    // The table scrolls its own rows, so that only those in sight get views;
    // the shadow scroll view around it draws the bands over them.
    m_scrollView = new YRShadowScrollView(m_view.get());
    m_scrollView->shadowView()->setHidenBottomShadow(true);
    m_tableView = new PZTopicSelectionTableView;
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setRowHeight(PZSelectionTopicCellView::kRowHeight);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setExtendedDelegate(this);
    m_tableView->setMouseDelegate(this);
    m_scrollView->setScrollingDocument(m_tableView);
    layout->addWidget(m_searchField);
    layout->addWidget(m_scrollView, 1);
    connect(m_searchField, &QLineEdit::textChanged, this, &PZTopicSelectionViewController::searchTextDidChange);
    // The constructor's reload found no table, so the rows loaded then are first shown by this
    // call.
    reloadTable();
}

void PZTopicSelectionViewController::reloadData(const QList<CUserBoardPtr>& conversations)
{
    // Both lists are rebuilt from new entities; pointers to the earlier ones no longer stand for
    // rows.
    m_allArray.clear();
    m_contentArray.clear();
    for (const CUserBoardPtr& board : conversations) {
        if (!PZTopicListRules::isEligible(board))
            continue;
        auto e = std::make_shared<PZBoardEntity>();
        e->userBoard = board;
        m_allArray.append(e);
    }
    PZTopicListRules::sort(m_allArray);
    // The copy shares the entity pointers, so a check made while a search is on also shows in the
    // full list.
    m_contentArray = m_allArray;
    reloadTable();
}

void PZTopicSelectionViewController::reloadTable()
{
    if (m_tableView)
        m_tableView->reloadData();
}

QList<CUserBoardPtr> PZTopicSelectionViewController::selectedBoard() const
{
    QList<CUserBoardPtr> out;
    // Walks the shown list, so the binders come back in row order.
    for (const PZBoardEntityPtr& e : m_contentArray)
        if (e->isSelected && e->userBoard)
            out.append(e->userBoard);
    return out;
}

void PZTopicSelectionViewController::deselectAll()
{
    if (m_searchField) {
        // Clearing the field would emit textChanged and start the search timer; the list is
        // restored directly below instead.
        const QSignalBlocker block(m_searchField);
        m_searchField->clear();
    }
    // The full list comes back before the loop further down, so that the loop also reaches checked
    // entities a search had hidden.
    m_contentArray = m_allArray;
    // At the top first: the reload then makes cells for the first rows alone.
    if (m_tableView)
        m_tableView->verticalScrollBar()->setValue(0);
    reloadTable();
    // The reload above may have built cells while the flags were still set, so changed rows are
    // collected and drawn again. With rows 0 and 3 checked, both flags are cleared and rows
    // becomes 0, 3.
    QList<qint64> rows;
    for (qint64 i = 0; i < m_contentArray.size(); ++i)
        if (m_contentArray.at(i)->isSelected) {
            m_contentArray.at(i)->isSelected = false;
            rows.append(i);
        }
    if (m_tableView && !rows.isEmpty())
        m_tableView->reloadDataForRows(rows);
}

void PZTopicSelectionViewController::createNewTopic()
{
    // Assigning here destroys the controller of an earlier dialog. The callback holds a bare this,
    // which is why the dialog controller is owned by the picker.
    m_binderNewWindowController = std::make_unique<PZNewBinderWindowController>([this](const QString& name) {
        if (name.isEmpty())
            return;
        // The creating model is made for the first name given and reused for later ones.
        if (!m_boardListViewModle)
            m_boardListViewModle = std::make_unique<BoardListViewModel>(nullptr);
        // The name is noted before the request goes out, so onConversationCreated finds it however
        // early the new binder is reported. The list is not touched here; the row arrives through
        // that callback.
        m_requestedNames.append(name);
        m_boardListViewModle->createBoardWithName(name);
    });
    m_binderNewWindowController->showModleWindow();
}

void PZTopicSelectionViewController::searchTextDidChange()
{
    // The timer is made on demand, as startNewSearchQuery discards it after firing. Starting a
    // running timer restarts it: keys at 0, 100 and 200 ms give a single query at 450 ms.
    if (!m_queryStartTimer) {
        m_queryStartTimer = new QTimer(this);
        m_queryStartTimer->setSingleShot(true);
        connect(m_queryStartTimer, &QTimer::timeout, this, &PZTopicSelectionViewController::startNewSearchQuery);
    }
    // Every keystroke moves the search to a quarter second after it.
    m_queryStartTimer->start(kSearchDelayMs);
}

void PZTopicSelectionViewController::startNewSearchQuery()
{
    queryForIdentitiesByName(m_searchField ? m_searchField->text() : QString());
    if (m_queryStartTimer) {
        // This runs inside the timer's own timeout signal, so deletion waits for the event loop.
        // Clearing the pointer makes the next keystroke build a new timer.
        m_queryStartTimer->deleteLater();
        m_queryStartTimer = nullptr;
    }
}

void PZTopicSelectionViewController::queryForIdentitiesByName(const QString& text)
{
    // Filtering starts from the full list each time, not from the rows shown, so deleting a letter
    // brings rows back and an empty text restores them all.
    m_contentArray = PZTopicListRules::filter(m_allArray, text);
    reloadTable();
}

qint64 PZTopicSelectionViewController::numberOfRowsInTableView(TableView*)
{
    return m_contentArray.size();
}

double PZTopicSelectionViewController::tableViewHeightOfRow(TableView* table, qint64)
{
    // loadView gives the table the same constant, so the height does not depend on whether a table
    // is passed.
    return table ? table->rowHeight() : PZSelectionTopicCellView::kRowHeight;
}

QWidget* PZTopicSelectionViewController::tableViewViewForTableColumnRow(TableView*, int, qint64 row)
{
    // A row outside the shown list, or one without a binder, gets no cell; updateCell relies on
    // this, as it dereferences the binder.
    if (row < 0 || row >= m_contentArray.size() || !m_contentArray.at(row)->userBoard)
        return nullptr;
    auto* cell = new PZSelectionTopicCellView();
    cell->setObjectName(QStringLiteral("BoardCell"));
    updateCell(cell, m_contentArray.at(row)->userBoard);
    // The cell is new at each request, so its check mark has to be copied from the entity, which
    // holds the lasting state.
    cell->setChecked(m_contentArray.at(row)->isSelected);
    return cell;
}

void PZTopicSelectionViewController::updateCell(PZSelectionTopicCellView* cell, const CUserBoardPtr& board)
{
    const QString title = PZBoardPicture::displayName(board);
    cell->textField()->setText(title);
    // A binder may have no title yet, so it is read once more after two seconds. The cell is the
    // timer's context object, so Qt drops the call if the cell is deleted before then. A title
    // still empty at that point stays so until the row is built again.
    if (title.isEmpty()) {
        QPointer<PZSelectionTopicCellView> guard(cell);
        QTimer::singleShot(2000, cell, [guard, board] {
            if (guard)
                guard->textField()->setText(PZBoardPicture::displayName(board));
        });
    }
    // One of the two picture views is shown and the other hidden, on both paths: a private
    // conversation shows its members, anything else a cover.
    if (!board->isPrivateConversation()) {
        cell->groupChatPicView()->hide();
        cell->coverImageView()->show();
        cell->coverImageView()->showCoverImage(PZBoardPicture::coverImage(board));
        return;
    }
    cell->coverImageView()->hide();
    cell->groupChatPicView()->show();
    cell->groupChatPicView()->reset();
    for (const PZBoardPicture::Member& m : PZBoardPicture::memberPictures(board, true))
        cell->groupChatPicView()->addImage(m.image, QString(), m.online);
    // Called once, after the last picture has been added.
    cell->groupChatPicView()->updateLayout();
}

void PZTopicSelectionViewController::tableViewDidClickedRow(PZTableView* table, qint64 row)
{
    if (row < 0 || row >= m_contentArray.size())
        return;
    const PZBoardEntityPtr e = m_contentArray.at(row);
    // The entity changes first and the cell follows. If the row has no cell to return, the flag is
    // still kept and tableViewViewForTableColumnRow applies it when it builds one.
    e->isSelected = !e->isSelected;
    if (table)
        if (auto* cell = dynamic_cast<PZSelectionTopicCellView*>(table->viewAtColumnRow(0, row, true)))
            cell->setChecked(e->isSelected);
}

void PZTopicSelectionViewController::topicSelectionTableViewMouseMovedIntoLocation(PZTopicSelectionTableView* table,
                                                                                   const QPoint& location)
{
    if (!table)
        return;
    // The location is relative to the viewport, while rows are found in content coordinates, which
    // differ once the table is scrolled. Selecting a row here highlights it and leaves isSelected
    // alone.
    const qint64 row = table->rowAtPoint(table->contentPointFromViewport(location));
    if (row >= 0)
        table->selectRow(row);
}

qint64 PZTopicSelectionViewController::indexOfConversation(const CUserBoardPtr& board) const
{
    // Binders are matched by object identity, not by name or id. The result is a row of the shown
    // list, or -1 when a search hides the binder.
    for (qint64 i = 0; i < m_contentArray.size(); ++i)
        if (m_contentArray.at(i)->userBoard.get() == board.get())
            return i;
    return -1;
}

qint64 PZTopicSelectionViewController::indexOfAllConversation(const CUserBoardPtr& board) const
{
    // The same match over the full list; its index is not a table row while a search is on.
    for (qint64 i = 0; i < m_allArray.size(); ++i)
        if (m_allArray.at(i)->userBoard.get() == board.get())
            return i;
    return -1;
}

void PZTopicSelectionViewController::onConversationCreated(const CUserBoardPtr& board)
{
    if (!board)
        return;
    // A binder already in the full list is not added twice, whatever the search shows.
    if (indexOfAllConversation(board) < 0 && PZTopicListRules::isEligible(board)) {
        auto e = std::make_shared<PZBoardEntity>();
        e->userBoard = board;
        // Only a binder this picker asked for arrives checked.
        e->isSelected = m_requestedNames.removeOne(board->getBoardName());
        // A new binder goes to the top without a sort.
        m_allArray.insert(0, e);
    }
    // The current search is applied again, so the new row appears only if its title matches the
    // text in the field.
    queryForIdentitiesByName(m_searchField ? m_searchField->text() : QString());
}

void PZTopicSelectionViewController::onConversationUpdated(const CUserBoardPtr& board)
{
    const qint64 row = indexOfConversation(board);
    // The entity already points to this binder object, so building the row's cell again is enough
    // to show the change. The row keeps its place.
    if (row >= 0 && PZTopicListRules::isEligible(board) && m_tableView)
        m_tableView->reloadDataForRows({row});
}

void PZTopicSelectionViewController::onConversationDeleted(const CUserBoardPtr& board)
{
    const qint64 row = indexOfConversation(board);
    if (row >= 0) {
        // The shown list shrinks before the table is told, so a row count asked for during
        // removeRows is already right.
        m_contentArray.removeAt(row);
        if (m_tableView)
            m_tableView->removeRows(row, 1);
    }
    // The index is looked up again because positions differ under a search: shown row 1 may be
    // entry 7 of the full list.
    const qint64 all = indexOfAllConversation(board);
    if (all >= 0)
        m_allArray.removeAt(all);
}

void PZTopicSelectionViewController::onContactCreated(const CUserContactPtr&)
{
    PZ_LOG("onContactCreated");
}

void PZTopicSelectionViewController::onContactUpdated(const CUserContactPtr&)
{
    PZ_LOG("onContactUpdated");
}

void PZTopicSelectionViewController::onContactDeleted(const CUserContactPtr&)
{
    // Starts over from the model's current conversations instead of looking for the rows
    // concerned.
    if (m_userContactModel)
        reloadData(m_userContactModel->getConversations());
}
