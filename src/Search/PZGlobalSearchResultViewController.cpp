/*
 * Runs the search for one key and shows contacts, teams and binders in a sectioned table. A new
 * key asks the source for its matches, and once they are listed a timer requests the first page of
 * binders, which is merged into the binder section. Answers come back through delegate calls and
 * are dropped when their key or the awaited state no longer fits. m_sectionArray is the model the
 * table's callbacks read, so a change to it must be followed by the matching table call. A binder
 * can also be searched inside, with its hits listed as rows directly below it.
 */
#include "Search/PZGlobalSearchResultViewController.h"

#include "Helpers/Categories/CBoardUserExtension.h"
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Helpers/Categories/CUserBoardExtension.h"
#include "Helpers/Categories/CUserContactExtention.h"
#include "Helpers/Categories/UserPicture.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "SDK/CBoardComment.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "Search/PZGlobalSearchResultMoreItem.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "Search/PZGlobalSearchResultTableView.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"
#include "Search/PZSearchBoardView.h"
#include "Search/PZSearchContactCell.h"
#include "Search/PZSearchGroupUserCell.h"
#include "Search/PZSearchMoreBoardUserCell.h"
#include "Search/PZSearchMoreCell.h"
#include "Search/PZSearchMoreChatCell.h"
#include "Search/PZSearchMorePageCell.h"
#include "Search/PZSearchMoreTodoCell.h"
#include "Search/PZSearchMoreResultTableRow.h"
#include "Search/PZSearchResultSectionCell.h"
#include "Search/PZSearchResultTableRow.h"

#include <QVBoxLayout>

namespace Rules = PZGlobalSearchResultRules;

namespace {

// The identifier of the cell an entry is shown in, as its class names itself;
// empty for an entry no cell shows.
QString cellIdentifier(const PZGlobalSearchResultEntryPtr& entry)
{
    // Tested first, since a More row is an entry but not a PZGlobalSearchResultItem and would get
    // an empty identifier below.
    if (std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(entry))
        return QStringLiteral("SearchMoreCell");
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entry);
    if (!item)
        return {};
    // The kinds tested here must stay in step with makeCell: an entry with an empty identifier
    // gets no row view, whatever cell could be built for it.
    if (item->object<CUserContact>())
        return QStringLiteral("SearchContactCell");
    if (item->object<CUserGroup>())
        return QStringLiteral("SearchGroupUserCell");
    if (item->object<CUserBoard>())
        return QStringLiteral("SearchBoardCell");
    if (item->object<CObjectFeed>())
        return QStringLiteral("SearchMoreChatCell");
    if (item->object<CBoardPage>())
        return QStringLiteral("SearchMorePageCell");
    if (item->object<CBoardTodo>())
        return QStringLiteral("SearchMoreTodoCell");
    if (item->object<CBoardUser>())
        return QStringLiteral("SearchMoreBoardUserCell");
    return {};
}

// A cell of this kind that went out of use, else a new one, set up once:
// `setUp` connects its buttons, which find their row when clicked.
template <typename Cell, typename SetUp>
Cell* reuseOrMake(PZGlobalSearchResultTableView* table, const QString& identifier, SetUp setUp)
{
    if (auto* cell = qobject_cast<Cell*>(table->makeViewWithIdentifier(identifier)))
        return cell;
    // Setting up happens for a new cell alone. Doing it for a spare as well would connect its
    // buttons again, and one click would then run the handler twice.
    auto* cell = new Cell;
    setUp(cell);
    PZGlobalSearchResultTableView::trackPointerOver(cell);
    return cell;
}

template <typename Cell>
Cell* reuseOrMake(PZGlobalSearchResultTableView* table, const QString& identifier)
{
    return reuseOrMake<Cell>(table, identifier, [](Cell*) {});
}

}  // namespace

// Builds the table and the message label as children of this widget, with the table hidden until
// there are rows. The source is attached last, when the widgets and timers its answers use exist.
PZGlobalSearchResultViewController::PZGlobalSearchResultViewController(
    std::unique_ptr<PZGlobalSearchSource> source, PZGlobalSearchResultViewControllerActionDelegate* actionDelegate,
    PZGlobalSearchResultViewControllerUIDelegate* uiDelegate, QWidget* parent)
    : QWidget(parent)
    , m_actionDelegate(actionDelegate)
    , m_uiDelegate(uiDelegate)
    , m_resultTableView(new PZGlobalSearchResultTableView(this))
    , m_messageTextField(new QLabel(this))
{
    m_messageTextField->setTextFormat(Qt::PlainText);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setText(localizedString(QStringLiteral("Searching...")));
    m_resultTableView->setSectionDataSource(this);
    m_resultTableView->setSectionDelegate(this);
    m_resultTableView->setMouseDelegate(this);
    m_resultTableView->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_resultTableView);
    layout->addWidget(m_messageTextField);

    // One shot for each start: after the matches it asks for the first page, after a click on the
    // More row for the next one.
    m_serverTimer.setSingleShot(true);
    m_serverTimer.setInterval(Rules::kServerDelayMs);
    connect(&m_serverTimer, &QTimer::timeout, this, &PZGlobalSearchResultViewController::globalSearchBoardWithKeyword);
    // An interval of 0 fires when control is back in the event loop, so the old sections are freed
    // outside the call that replaced them.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(0);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { m_releasedSections.clear(); });
    setSource(std::move(source));
}

PZGlobalSearchResultViewController::~PZGlobalSearchResultViewController()
{
    // The table is a child widget, deleted by the QWidget destructor after this class's own
    // members are gone. It is detached here so that it cannot call back into an object already
    // taken apart.
    m_resultTableView->setSectionDataSource(nullptr);
    m_resultTableView->setSectionDelegate(nullptr);
    m_resultTableView->setMouseDelegate(nullptr);
    if (m_source)
        m_source->setDelegate(nullptr);
}

void PZGlobalSearchResultViewController::setSource(std::unique_ptr<PZGlobalSearchSource> source)
{
    // Detached before the assignment below destroys it, so the old source cannot report to this
    // object any more. A null source is accepted; searches then get no answer.
    if (m_source)
        m_source->setDelegate(nullptr);
    m_source = std::move(source);
    if (m_source)
        m_source->setDelegate(this);
    // What the last source was asked is answered no more.
    m_awaitingPage = false;
    m_awaitingMatches = false;
}

void PZGlobalSearchResultViewController::searchContentForKey(const QString& key)
{
    PZ_LOG_ENTRY();
    m_searchContentKey = key;
    m_messageTextField->setText(localizedString(QStringLiteral("Searching...")));
    if (!key.isEmpty()) {
        // The source may answer inside this call. searchSourceMatched has then listed the rows and
        // cleared m_awaitingMatches, which is what the next test looks at.
        generateFilterData();
        // Answered at once: the rows are listed already.
        if (!m_awaitingMatches)
            return;
        m_resultTableView->reloadAllData();
        // Hidden only when nothing is listed: hiding it between two keystrokes
        // would lay every row out anew when it shows again.
        if (m_resultTableView->numberOfRows() == 0) {
            m_resultTableView->hide();
            m_messageTextField->show();
        }
        updateContentSize();
        return;
    }
    m_resultTableView->hide();
    m_messageTextField->show();
    // An empty key ends whatever was still running.
    const bool wasSearching = isSearching();
    m_serverTimer.stop();
    m_awaitingPage = false;
    m_awaitingMatches = false;
    m_sectionArray.clear();
    m_resultTableView->reloadAllData();
    if (wasSearching && m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    // With no rows this reports the empty height once.
    showOrHiddenResultTable();
}

void PZGlobalSearchResultViewController::generateFilterData()
{
    PZ_LOG_ENTRY();
    // The matching finish notice does not come with the local matches. It is sent when the binder
    // page arrives or fails, or when an empty key or cleanup ends the search.
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidStartedSearch(this);
    releaseSections();
    // A page still on its way belongs to the old key now.
    m_awaitingPage = false;
    m_haveLoadedBinderCount = 0;
    m_allBinderCount = 0;
    // The service's pages are asked for once the matches are listed.
    m_serverTimer.stop();
    // Set before match() is called, because searchSourceMatched ignores an answer that is not
    // awaited and the answer may come before the call returns.
    m_awaitingMatches = true;
    if (m_source)
        m_source->match(m_searchContentKey);
}

void PZGlobalSearchResultViewController::releaseSections()
{
    // The last key's thousands of items are freed after this keystroke is painted.
    m_releasedSections.append(m_sectionArray);
    m_sectionArray.clear();
    m_releaseTimer.start();
}

void PZGlobalSearchResultViewController::searchSourceMatched(const QString& key, const PZGlobalSearchMatches& matches)
{
    // After typing "a" and then "ab", a late answer for "a" stops here because its key is no
    // longer the current one.
    if (!m_awaitingMatches || key.isEmpty() || key != m_searchContentKey)
        return;
    m_awaitingMatches = false;
    // Replaced here, so the pictures of the last key go; binder pages and searches inside a binder
    // later insert into the same maps. They must be in place before the reload, as the cells look
    // them up while they are made.
    m_contactPictures = matches.contactPictures;
    m_binderPictures = matches.binderPictures;
    m_binderMembers = matches.binderMembers;
    m_memberPictures.clear();
    m_feedPictures.clear();
    releaseSections();
    listMatches(matches.contacts, matches.groups, matches.binders, matches.positions);
    m_resultTableView->reloadAllData();
    // No rows is not the final result yet. The label keeps its "Searching..." text until the
    // binder page has come back.
    if (m_resultTableView->numberOfRows() == 0) {
        m_resultTableView->hide();
        m_messageTextField->show();
    }
    updateContentSize();
    // The delay is passed again because start(0) in moreButtonClick also overwrites the timer's
    // interval.
    m_serverTimer.start(Rules::kServerDelayMs);
}

// Builds up to two sections, contacts with teams first and binders second. An empty section is
// left out, so an index does not tell the kind, but a binder section is the last one, and
// searchSourceFoundBinders relies on that.
void PZGlobalSearchResultViewController::listMatches(const QList<CUserContactPtr>& contactList,
                                                     const QList<CUserGroupPtr>& groups,
                                                     std::shared_ptr<const PZSearchBinderIndex::Binders> binderList,
                                                     const std::vector<qint32>& positions)
{
    auto contacts = std::make_shared<PZGlobalSearchResultSectionItem>();
    contacts->title = localizedString(QStringLiteral("Contacts"));
    contacts->type = PZGlobalSearchResultSectionItem::Contacts;
    auto append = [](const PZGlobalSearchResultSectionItemPtr& section, const PZGlobalSearchResultItemPtr& item) {
        // Tested before the append, so the section is set on its first item and on no later one.
        if (section->allSubItems.isEmpty())
            item->sectionItem = section;
        section->allSubItems.append(item);
    };
    for (const CUserContactPtr& contact : contactList)
        append(contacts, PZGlobalSearchResultItem::resultItemWithObject(contact));
    for (const CUserGroupPtr& group : groups)
        append(contacts, PZGlobalSearchResultItem::resultItemWithObject(group));
    if (!contacts->allSubItems.isEmpty())
        m_sectionArray.append(contacts);

    auto binders = std::make_shared<PZGlobalSearchResultSectionItem>();
    binders->title = localizedString(QStringLiteral("Binders"));
    binders->type = PZGlobalSearchResultSectionItem::Binders;
    // Listed by their place in the index: only the rows shown make their items.
    binders->allSubItems.appendBinders(std::move(binderList), positions, binders);
    if (!binders->allSubItems.isEmpty())
        m_sectionArray.append(binders);
    // Counts what the paged search has delivered, not what is listed. The local matches leave it
    // at 0, so paging starts with the first binder.
    m_haveLoadedBinderCount = 0;
    // Counts binders, not rows: sub-items and the More row are added later without touching it,
    // and the section header shows this number.
    m_allBinderCount = binders->allSubItems.size();
}

// Asks for the next page, starting behind those already delivered: with 20 loaded, the request
// starts at 20. Key and start are stored before the call, so that an answer given inside it is
// accepted and can be counted from the right place.
void PZGlobalSearchResultViewController::globalSearchBoardWithKeyword()
{
    PZ_LOG_ENTRY();
    if (m_searchContentKey.isEmpty() || !m_source)
        return;
    m_awaitingPage = true;
    m_awaitingKey = m_searchContentKey;
    m_awaitingStart = m_haveLoadedBinderCount;
    m_source->searchBinders(m_searchContentKey, qint32(m_haveLoadedBinderCount), Rules::kPageSize);
}

// Ends a page request that brought no answer to list. The loaded count stays as it was, so another
// click on the More row asks for the same page again.
void PZGlobalSearchResultViewController::endPage(bool failed)
{
    m_awaitingPage = false;
    // With nothing listed the label is all the user sees: a failed page ends it too.
    if (failed && m_sectionArray.isEmpty())
        m_messageTextField->setText(localizedString(QStringLiteral("No search result")));
    // A More row left spinning could never be clicked again.
    if (const PZGlobalSearchResultSectionItemPtr section = boardSectionItem()) {
        if (!section->allSubItems.isEmpty()) {
            // The More row is the last one of the binder section when it is present, so looking at
            // the last entry is enough.
            if (auto more = std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(section->allSubItems.last());
                more && more->isProgreess) {
                more->isProgreess = false;
                m_resultTableView->reloadRowAtIndexPath(
                    IndexPath::indexPathForRowInSection(section->allSubItems.size() - 1, boardSectionIndex()));
            }
        }
    }
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    showOrHiddenResultTable();
}

void PZGlobalSearchResultViewController::searchSourceFoundBinders(const QString& keyword, const PZGlobalSearchBinderPage& page)
{
    const QList<CUserBoardPtr>& boards = page.boards;
    // m_awaitingKey is the key the request went out with and m_searchContentKey the one being
    // shown. Both have to agree with the answer.
    if (!m_awaitingPage || keyword != m_awaitingKey || keyword != m_searchContentKey) {
        // An answer nobody waits for any more changes nothing.
        return;
    }
    m_awaitingPage = false;
    // Shown in their rows from now on.
    m_binderPictures.insert(page.binderPictures);
    m_binderMembers.insert(page.binderMembers);
    bool removedMore = false;
    // The More row is taken out before binders are appended, otherwise they would be listed below
    // it. It is added again further down when the page is full.
    if (!m_sectionArray.isEmpty()) {
        const PZGlobalSearchResultSectionItemPtr last = m_sectionArray.last();
        if (!last->allSubItems.isEmpty()
            && std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(last->allSubItems.last())) {
            last->allSubItems.removeLast();
            removedMore = true;
        }
    }
    // Counts all delivered boards, including those already listed from the local matches: start 20
    // with 20 boards gives 40 even if few of them become new rows. Counting rows instead would ask
    // for the same boards again.
    m_haveLoadedBinderCount = m_awaitingStart + boards.size();
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    // The page is sorted by itself, on a copy. Its new binders go below the rows already listed,
    // and those keep their places.
    QList<CUserBoardPtr> sorted = boards;
    Rules::sortBinders(sorted);
    if (!sorted.isEmpty()) {
        PZGlobalSearchResultSectionItemPtr section;
        if (!m_sectionArray.isEmpty() && m_sectionArray.last()->type == PZGlobalSearchResultSectionItem::Binders) {
            section = m_sectionArray.last();
        } else {
            section = std::make_shared<PZGlobalSearchResultSectionItem>();
            section->title = localizedString(QStringLiteral("Binders"));
            section->type = PZGlobalSearchResultSectionItem::Binders;
            m_sectionArray.append(section);
        }
        for (const CUserBoardPtr& board : std::as_const(sorted)) {
            // A binder found by the local matches is not listed twice. Being in the service's
            // answer, it moves from NoExpansion to Collapsed instead, the state in which moreQuery
            // starts a search inside it.
            const qsizetype listedRow = section->allSubItems.rowOfBinder(board->getBoardId());
            if (listedRow >= 0) {
                const auto listed = std::static_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.at(listedRow));
                // An expanded or searching binder keeps its state: its rows are listed below it.
                if (listed->state == PZGlobalSearchResultItem::NoExpansion)
                    listed->state = PZGlobalSearchResultItem::Collapsed;
                continue;
            }
            auto item = PZGlobalSearchResultItem::resultItemWithObject(board);
            item->state = PZGlobalSearchResultItem::Collapsed;
            if (section->allSubItems.isEmpty())
                item->sectionItem = section;
            section->allSubItems.append(item);
            ++m_allBinderCount;
        }
        // A full page suggests that more follow, while a page of 7 ends the list. If the total is
        // exactly 20, the next page comes back empty and the branch below removes the More row for
        // good.
        if (boards.size() == Rules::kPageSize)
            section->allSubItems.append(std::make_shared<PZGlobalSearchResultMoreItem>());
        m_resultTableView->reloadAllData();
        updateContentSize();
        // The page was asked for from the More row, so the new end of the list is brought into
        // view. The first page leaves the scroll position alone.
        if (removedMore)
            m_resultTableView->scrollRowToVisible(m_resultTableView->numberOfRows() - 1);
    } else {
        // The More row has left the model above, so the table must be told even though no binder
        // was added.
        if (removedMore) {
            m_resultTableView->reloadAllData();
            updateContentSize();
        }
        if (m_sectionArray.isEmpty())
            m_messageTextField->setText(localizedString(QStringLiteral("No search result")));
    }
    showOrHiddenResultTable();
}

void PZGlobalSearchResultViewController::searchSourceFailedBinders(const QString& keyword, qint32, const QString&)
{
    if (!m_awaitingPage || keyword != m_awaitingKey || keyword != m_searchContentKey)
        return;
    endPage(true);
}

// Starts loading the next page. The progress flag lives in the entry and not in the cell, so it
// survives a cell being reused, and it makes further clicks do nothing until the page has ended.
void PZGlobalSearchResultViewController::moreButtonClick(const IndexPath& path)
{
    const auto more = std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(entryAt(path.row(), path.section()));
    if (!more || more->isProgreess)
        return;
    more->isProgreess = true;
    m_resultTableView->reloadRowAtIndexPath(path);
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidStartedSearch(this);
    // The request goes out from the event loop through the same timer as the first page, so a new
    // key arriving before then still stops it.
    m_serverTimer.start(0);
}

// The first click on a collapsed binder starts a search inside it. Later clicks hide or show the
// sub-items found then, without asking the source again. A binder still searching, or one without
// hits, ignores the click.
void PZGlobalSearchResultViewController::moreQuery(const IndexPath& path)
{
    PZ_LOG_ENTRY();
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entryAt(path.row(), path.section()));
    const CUserBoardPtr board = item ? item->object<CUserBoard>() : nullptr;
    if (!board || item->isSubItem)
        return;
    const PZGlobalSearchResultSectionItemPtr section = m_sectionArray.at(path.section());
    if (!item->subItems.isEmpty()) {
        if (item->state == PZGlobalSearchResultItem::Expanded) {
            // The model changes before the table is told, since the table reads its rows from
            // here. For a binder at row 3 with 4 sub-items, rows 4 to 7 go; the items themselves
            // stay in subItems for the next expansion.
            section->allSubItems.remove(path.row() + 1, item->subItems.size());
            m_resultTableView->deleteRowsAtIndexPath(IndexPath::indexPathForRowInSection(path.row() + 1, path.section()),
                                                     item->subItems.size());
            item->state = PZGlobalSearchResultItem::Collapsed;
        } else if (item->state == PZGlobalSearchResultItem::Collapsed) {
            QList<IndexPath> paths;
            for (qsizetype i = 0; i < item->subItems.size(); ++i) {
                // Inserting at a position that grows with i keeps the order of subItems, and each
                // path names the row's final place once all are in.
                section->allSubItems.insert(path.row() + 1 + i, item->subItems.at(i));
                paths.append(IndexPath::indexPathForRowInSection(path.row() + 1 + i, path.section()));
            }
            m_resultTableView->insertRowsAtIndexPaths(paths);
            item->state = PZGlobalSearchResultItem::Expanded;
        } else {
            return;
        }
        updateContentSize();
        // Redraws the binder's own row, whose button shows the state set above.
        m_resultTableView->reloadRowAtIndexPath(path);
        return;
    }
    if (item->state != PZGlobalSearchResultItem::Collapsed)
        return;
    // Set before the source is asked, because searchSourceFoundInBinder accepts an answer solely
    // for a binder in this state.
    item->state = PZGlobalSearchResultItem::Searching;
    m_resultTableView->reloadRowAtIndexPath(path);
    if (m_source)
        m_source->searchInBinder(board, m_searchContentKey);
}

qint64 PZGlobalSearchResultViewController::rowOfBinder(const QString& boardId) const
{
    const PZGlobalSearchResultSectionItemPtr section = boardSectionItem();
    if (!section || boardId.isEmpty())
        return -1;
    return section->allSubItems.rowOfBinder(boardId);
}

void PZGlobalSearchResultViewController::searchSourceFoundInBinder(const QString& boardId, const QString& key, bool found,
                                                                   const PZGlobalSearchBinderMatches& matches)
{
    // Looked up again when the answer comes: binders above may have been expanded or collapsed
    // since the request, which moves this one to another row.
    const qint64 row = rowOfBinder(boardId);
    if (row < 0 || key != m_searchContentKey)
        return;
    const auto item = std::static_pointer_cast<PZGlobalSearchResultItem>(boardSectionItem()->allSubItems.at(row));
    // A repeated answer is dropped here, as the first one has already moved the binder out of
    // Searching. Without this the sub-items would be added twice.
    if (item->state != PZGlobalSearchResultItem::Searching)
        return;
    if (!found) {
        // Back to Collapsed, so another click can try again. An answer that did succeed but holds
        // no hits ends in NoExpansion instead, and the binder no longer reacts.
        item->state = PZGlobalSearchResultItem::Collapsed;
        m_resultTableView->reloadRowAtIndexPath(IndexPath::indexPathForRowInSection(row, boardSectionIndex()));
        return;
    }
    auto addSub = [&item](const std::shared_ptr<SdkObject>& object) { return addSubItem(item, object); };
    // The order of these loops is the order of the rows below the binder: chats, pages, to-dos,
    // members.
    for (const CObjectFeedPtr& feed : matches.feeds)
        addSub(feed);
    for (qsizetype i = 0; i < matches.pages.size(); ++i) {
        const auto sub = addSub(matches.pages.at(i));
        sub->pageIndexKnown = true;
        // Page numbers run parallel to the pages. value() gives a default entry where the list is
        // too short, and the row is then labelled without a number.
        sub->pageIndex = matches.pageIndices.value(i);
    }
    for (const CBoardTodoPtr& todo : matches.todos)
        addSub(todo);
    for (const CBoardUserPtr& user : matches.members)
        addSub(user);
    m_memberPictures.insert(matches.memberPictures);
    // The board id is added to the key, so feeds of two expanded binders with the same sequence
    // keep separate pictures. makeCell looks them up with the same pair.
    for (auto it = matches.feedPictures.cbegin(); it != matches.feedPictures.cend(); ++it)
        m_feedPictures.insert({boardId, it.key()}, it.value());
    listUnderBinder(row, item);
}

// Adds the object to the binder's own subItems, not yet to the rows of the section;
// listUnderBinder does that. isSubItem later decides the row view and the height, and keeps
// moreQuery from treating the row as a binder.
PZGlobalSearchResultItemPtr PZGlobalSearchResultViewController::addSubItem(const PZGlobalSearchResultItemPtr& item,
                                                                           const std::shared_ptr<SdkObject>& object)
{
    auto sub = PZGlobalSearchResultItem::resultItemWithObject(object);
    sub->isSubItem = true;
    item->addSubItem(sub);
    return sub;
}

void PZGlobalSearchResultViewController::listUnderBinder(qint64 row, const PZGlobalSearchResultItemPtr& item)
{
    const qint64 sectionIndex = boardSectionIndex();
    const PZGlobalSearchResultSectionItemPtr section = m_sectionArray.at(sectionIndex);
    if (item->subItems.isEmpty()) {
        item->state = PZGlobalSearchResultItem::NoExpansion;
    } else {
        QList<IndexPath> paths;
        for (qsizetype i = 0; i < item->subItems.size(); ++i) {
            // With the binder at row 2 and three sub-items, they land in rows 3, 4 and 5, directly
            // below it.
            section->allSubItems.insert(row + 1 + i, item->subItems.at(i));
            paths.append(IndexPath::indexPathForRowInSection(row + 1 + i, sectionIndex));
        }
        item->state = PZGlobalSearchResultItem::Expanded;
        // A folded section takes the rows into its model without telling the table. They appear
        // when unfolding reloads the section.
        if (section->expanded)
            m_resultTableView->insertRowsAtIndexPaths(paths);
        updateContentSize();
    }
    m_resultTableView->reloadRowAtIndexPath(IndexPath::indexPathForRowInSection(row, sectionIndex));
}

void PZGlobalSearchResultViewController::sectionExpandButtonClick(qint64 section)
{
    if (section < 0 || section >= m_sectionArray.size())
        return;
    const PZGlobalSearchResultSectionItemPtr item = m_sectionArray.at(section);
    item->expanded = !item->expanded;
    // The table is switched first and the section reloaded afterwards, with the entry's flag
    // already changed, as tableViewIsExpandInSection answers from it.
    m_resultTableView->expandSection(section, item->expanded);
    m_resultTableView->reloadDataForSection(section);
    // There may be no header view at the moment; the cast then gives null, and a header made later
    // takes its state from the section item.
    if (auto* header = qobject_cast<PZSearchResultSectionCell*>(m_resultTableView->sectionViewAtIndex(section, false)))
        header->setExpanded(item->expanded);
    updateContentSize();
}

void PZGlobalSearchResultViewController::startMeet(const IndexPath& path)
{
    PZ_LOG_ENTRY();
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entryAt(path.row(), path.section()));
    const CUserContactPtr contact = item ? item->object<CUserContact>() : nullptr;
    if (contact && m_actionDelegate)
        m_actionDelegate->globalSearchResultViewControllerStartMeetWithEmail(this, contact->getEmail());
}

void PZGlobalSearchResultViewController::tableViewDidSelectedAtPath(PZSectionTableView*, const IndexPath& path)
{
    PZ_LOG("section = %d, row = %d", int(path.section()), int(path.row()));
    // The More row is not a PZGlobalSearchResultItem, so selecting it reports neither an action
    // nor a stop.
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entryAt(path.row(), path.section()));
    if (!item)
        return;
    auto* a = m_actionDelegate.get();
    if (const auto contact = item->object<CUserContact>()) {
        if (a)
            a->globalSearchResultViewControllerStartChatWithEmail(this, contact->getEmail());
    } else if (const auto todo = item->object<CBoardTodo>()) {
        if (a)
            a->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(this, todo->getBoardId(), todo->getSequence());
    } else if (const auto page = item->object<CBoardPage>()) {
        if (a)
            a->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(this, page->getBoardId(), page->getSequence());
    } else if (const auto feed = item->object<CObjectFeed>()) {
        if (a)
            a->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(this, feed->getBoardId(), feed->getSequence());
    } else if (const auto user = item->object<CBoardUser>()) {
        if (a)
            a->globalSearchResultViewControllerStartChatWithEmail(this, user->getEmail());
    } else if (const auto board = item->object<CUserBoard>()) {
        // No particular feed was chosen, so the sequence passed is 0.
        if (a)
            a->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(this, board->getBoardId(), 0);
    } else if (const auto group = item->object<CUserGroup>()) {
        if (a)
            a->globalSearchResultViewControllerOpenTeamWithTeamId(this, group->getGroupId());
    }
    // Sent for any selected item, even without an action delegate. It runs after the action, so
    // the action must leave this object alive until it returns.
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidStopSearch(this);
}

void PZGlobalSearchResultViewController::globalSearchResultTableViewMouseMovedIntoLocation(PZGlobalSearchResultTableView*,
                                                                                           const QPoint& at)
{
    // The event position is relative to the viewport, while rows are found in content coordinates.
    // Without the conversion a scrolled table would select the wrong row. Where there is no row,
    // the last selection stays.
    const std::optional<IndexPath> path = m_resultTableView->indexPathForAtPoint(m_resultTableView->contentPointFromViewport(at));
    if (path)
        m_resultTableView->selectRowAtIndexPath(*path);
}

void PZGlobalSearchResultViewController::resizeContentWindow()
{
    PZ_LOG_ENTRY();
    updateContentSize();
}

void PZGlobalSearchResultViewController::cleanup()
{
    // Read first, because the lines below reset the very state that marks a running search.
    const bool wasSearching = isSearching();
    m_serverTimer.stop();
    m_awaitingPage = false;
    m_awaitingMatches = false;
    // A search cut short still ends the host's busy state.
    if (wasSearching && m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    // With the key gone and both flags cleared, an answer still on its way is dropped by the tests
    // at the top of the answer methods.
    m_searchContentKey.clear();
    m_sectionArray.clear();
    m_resultTableView->reloadAllData();
    // With no rows left this reports the empty height but does not hide the table, so that is done
    // separately below.
    updateContentSize();
    m_resultTableView->hide();
    m_messageTextField->show();
    if (m_source)
        m_source->cancel();
    m_contactPictures.clear();
    m_binderPictures.clear();
    m_memberPictures.clear();
    m_binderMembers.clear();
    m_feedPictures.clear();
}

double PZGlobalSearchResultViewController::contentHeight() const
{
    if (m_resultTableView->numberOfRows() == 0)
        return kEmptyHeight;
    // The rows' real heights: a to-do of three lines counts as tall as it is drawn.
    return m_resultTableView->contentHeight();
}

// Shows the table when there are rows, but leaves hiding it to the callers, some of which keep the
// label and table as they are. The height goes to the host at each call, changed or not.
void PZGlobalSearchResultViewController::updateContentSize()
{
    if (m_resultTableView->numberOfRows() > 0) {
        m_resultTableView->show();
        m_messageTextField->hide();
    }
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerRefreshHeight(this, contentHeight());
}

void PZGlobalSearchResultViewController::showOrHiddenResultTable()
{
    if (m_resultTableView->numberOfRows() == 0) {
        m_resultTableView->hide();
        m_messageTextField->show();
        // Reported for the empty case alone. When there are rows, the caller that changed them has
        // sent the height already.
        updateContentSize();
    } else {
        m_resultTableView->show();
        m_messageTextField->hide();
    }
}

PZGlobalSearchResultSectionItemPtr PZGlobalSearchResultViewController::boardSectionItem() const
{
    const qint64 index = boardSectionIndex();
    return index < 0 ? nullptr : m_sectionArray.at(index);
}

// Searched by type because the contacts section is left out when it is empty: the binder section
// is at 1 with contacts and at 0 without them.
qint64 PZGlobalSearchResultViewController::boardSectionIndex() const
{
    for (qsizetype i = 0; i < m_sectionArray.size(); ++i) {
        if (m_sectionArray.at(i)->type == PZGlobalSearchResultSectionItem::Binders)
            return i;
    }
    return -1;
}

// Gives null for any row or section out of range, so a path that is out of date does no harm: a
// dynamic cast of null is null, and the callers test for that.
PZGlobalSearchResultEntryPtr PZGlobalSearchResultViewController::entryAt(qint64 row, qint64 section) const
{
    if (section < 0 || section >= m_sectionArray.size())
        return nullptr;
    const auto& items = m_sectionArray.at(section)->allSubItems;
    return row < 0 || row >= items.size() ? nullptr : items.at(row);
}

double PZGlobalSearchResultViewController::subRowTextWidth() const
{
    // Taken from the viewport at the moment of asking, so a wrapped row asked about after a resize
    // is measured with the new width.
    return double(float(m_resultTableView->viewport()->width() - Rules::kSubRowTextInset));
}

// Table answers.

qint64 PZGlobalSearchResultViewController::numberOfSectionsInTableView(PZSectionTableView*)
{
    return m_sectionArray.size();
}

qint64 PZGlobalSearchResultViewController::tableViewNumberOfRowsInSection(PZSectionTableView*, qint64 section)
{
    // Folded rows are counted as well. Whether they are shown is answered separately by
    // tableViewIsExpandInSection.
    return section < 0 || section >= m_sectionArray.size() ? 0 : m_sectionArray.at(section)->allSubItems.size();
}

bool PZGlobalSearchResultViewController::tableViewIsExpandInSection(PZSectionTableView*, qint64 section)
{
    return section < 0 || section >= m_sectionArray.size() || m_sectionArray.at(section)->expanded;
}

QWidget* PZGlobalSearchResultViewController::tableViewViewForSection(PZSectionTableView*, qint64 section)
{
    if (section < 0 || section >= m_sectionArray.size())
        return nullptr;
    const PZGlobalSearchResultSectionItemPtr item = m_sectionArray.at(section);
    // Binder rows include sub-items and the More row, so their number would be too high: 12
    // binders, 3 sub-items and a More row make 16 rows, yet the header says 12.
    const qint64 count = item->type == PZGlobalSearchResultSectionItem::Contacts ? item->allSubItems.size() : m_allBinderCount;
    auto* cell = new PZSearchResultSectionCell;
    cell->titleTextField()->setText(Rules::sectionHeaderText(item->title, count));
    cell->setExpanded(item->expanded);
    connect(cell->expandButton(), &QPushButton::clicked, this, [this, cell] {
        // The section is looked up at the click instead of being captured, since its index may
        // have changed after the header was made.
        if (const auto path = m_resultTableView->indexPathForView(cell))
            sectionExpandButtonClick(path->section());
    });
    PZGlobalSearchResultTableView::trackPointerOver(cell);
    return cell;
}

QWidget* PZGlobalSearchResultViewController::tableViewViewForRowInSection(PZSectionTableView*, qint64 row, qint64 section)
{
    return makeCell(row, section);
}

// Fills the cell for one row, tested by the kind of object the entry holds. Gives null for a
// missing entry or an object of another kind. Pictures that came with the source's answers are
// preferred, and a lookup of our own is the fallback.
QWidget* PZGlobalSearchResultViewController::makeCell(qint64 row, qint64 section)
{
    // A cell handed back by the table still shows its last row: every part is set again.
    const PZGlobalSearchResultEntryPtr entry = entryAt(row, section);
    const QString identifier = cellIdentifier(entry);
    PZGlobalSearchResultTableView* table = m_resultTableView;
    if (const auto more = std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(entry)) {
        auto* cell = reuseOrMake<PZSearchMoreCell>(table, identifier, [this](PZSearchMoreCell* made) {
            // The handler captures the cell and asks for its row at the click. A reused cell moves
            // to other rows, so a row captured here would soon point at the wrong entry.
            connect(made->moreButton(), &QPushButton::clicked, this, [this, made] {
                if (const auto path = m_resultTableView->indexPathForView(made))
                    moreButtonClick(*path);
            });
        });
        cell->showProgress(more->isProgreess);
        return cell;
    }
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entry);
    if (!item)
        return nullptr;
    if (const auto contact = item->object<CUserContact>()) {
        auto* cell = reuseOrMake<PZSearchContactCell>(table, identifier, [this](PZSearchContactCell* made) {
            connect(made->startMeetButton(), &QPushButton::clicked, this, [this, made] {
                if (const auto path = m_resultTableView->indexPathForView(made))
                    startMeet(*path);
            });
        });
        // value() gives a null image for an unknown id, which selects the fallback in the next
        // line.
        const QImage forwarded = m_contactPictures.value(contact->getId());
        cell->setPicture(forwarded.isNull() ? CUserContactExtention::getProfileImage(contact) : forwarded);
        cell->textField()->setText(item->title);
        cell->setToolTip(item->title);
        const QString second = Rules::contactSecondLine(contact->getDivision(), contact->getDepartment(), contact->getEmail());
        cell->secondTextField()->setText(second);
        cell->secondTextField()->setToolTip(second);
        return cell;
    }
    if (const auto group = item->object<CUserGroup>()) {
        auto* cell = reuseOrMake<PZSearchGroupUserCell>(table, identifier);
        cell->textField()->setText(group->getGroupName());
        cell->secondTextField()->setText(Rules::teamMembersText(group->getGroupMembersCount()));
        return cell;
    }
    if (const auto board = item->object<CUserBoard>()) {
        auto* cell = reuseOrMake<PZSearchBoardView>(table, identifier, [this](PZSearchBoardView* made) {
            connect(made->moreButton(), &QPushButton::clicked, this, [this, made] {
                if (const auto path = m_resultTableView->indexPathForView(made))
                    moreQuery(*path);
            });
        });
        cell->textField()->setText(item->title);
        cell->setToolTip(item->title);
        showBinderPicture(cell, board);
        cell->showState(item->state);
        return cell;
    }
    if (const auto feed = item->object<CObjectFeed>()) {
        auto* cell = reuseOrMake<PZSearchMoreChatCell>(table, identifier);
        const QImage forwarded = m_feedPictures.value({feed->getBoardId(), feed->getSequence()});
        cell->setPicture(forwarded.isNull() ? UserPicture::imageForPictureUrl(feed->getActorPicture2X()) : forwarded);
        const CBoardUserPtr actor = feed->getActor();
        cell->avatorImageView()->setOnline(actor && actor->isUserOnline());
        const CBoardCommentPtr comment = feed->getBoardComment();
        // The highlighting is made of HTML spans, so the label must read rich text.
        // highlightedHtml escapes the name and the message, so markup typed by a user appears as
        // plain characters.
        cell->textField()->setTextFormat(Qt::RichText);
        cell->textField()->setText(Rules::highlightedHtml(Rules::feedPrefix(CObjectFeedConversation::actionActorFirstName(feed)),
                                                          comment ? comment->getText() : QString(), m_searchContentKey));
        return cell;
    }
    if (const auto page = item->object<CBoardPage>()) {
        auto* cell = reuseOrMake<PZSearchMorePageCell>(table, identifier);
        const qint32 type = page->getType();
        QImage picture;
        if (type == 60)
            picture = Bundle::image(QStringLiteral("search_webpage.png"));
        else if (type == 70)
            picture = Bundle::image(QStringLiteral("search_note.png"));
        else if (!page->getThumbnailPath().isEmpty())
            picture = QImage(page->getThumbnailPath());
        // QImage is null for a file that is missing or unreadable, so this covers a broken
        // thumbnail as well as a page without one.
        if (picture.isNull())
            picture = Bundle::image(QStringLiteral("search_page.png"));
        cell->setPicture(picture);
        const QString text = Rules::pageText(Rules::pageLabel(item->pageIndex),
                                             page->getName(), page->getOriginalDocumentName());
        cell->textField()->setText(text);
        cell->setToolTip(text);
        return cell;
    }
    if (const auto todo = item->object<CBoardTodo>()) {
        auto* cell = reuseOrMake<PZSearchMoreTodoCell>(table, identifier);
        cell->textField()->setTextFormat(Qt::RichText);
        cell->textField()->setText(Rules::highlightedHtml(QString(), todo->getName(), m_searchContentKey));
        return cell;
    }
    if (const auto user = item->object<CBoardUser>()) {
        auto* cell = reuseOrMake<PZSearchMoreBoardUserCell>(table, identifier);
        const QImage forwarded = m_memberPictures.value(user->getId());
        cell->setPicture(forwarded.isNull() ? CBoardUserExtension::getProfileImage(user) : forwarded);
        cell->avatorImageView()->setOnline(user->isUserOnline());
        cell->textField()->setText(CBoardUserExtension::getDisplayName(user));
        cell->secondTextField()->setText(user->getEmail());
        return cell;
    }
    return nullptr;
}

// Tries three sources in turn: the members that came with the answer, the members of a private
// conversation, and the binder's cover.
void PZGlobalSearchResultViewController::showBinderPicture(PZSearchBoardView* cell, const CUserBoardPtr& board)
{
    // Forwarded: the members the program picked, as its own row shows them.
    if (const auto forwarded = m_binderMembers.constFind(board->getBoardId());
        forwarded != m_binderMembers.cend() && !forwarded->isEmpty()) {
        QList<PZSearchBoardView::MemberPicture> pictures;
        for (const PZGlobalSearchMatches::MemberPicture& m : *forwarded)
            pictures.append({m.image.isNull() ? UserPicture::imageForPictureUrl(QUrl()) : m.image, m.online});
        cell->showMembers(pictures);
        return;
    }
    if (board->isPrivateConversation() && board->getBoardMembersCount() >= 2) {
        const QList<CBoardUserPtr> members = board->getBoardMembers();
        QList<bool> myself;
        for (const CBoardUserPtr& m : members)
            myself.append(m->isMyself());
        // With the user at 0 and one other member at 1, this picks 1. The indices refer to
        // `members`, which was walked in the same order to fill `myself`.
        const QList<qsizetype> picked = Rules::memberPictureIndices(myself);
        // A conversation of nobody but the user keeps its cover.
        if (!picked.isEmpty()) {
            QList<PZSearchBoardView::MemberPicture> pictures;
            for (const qsizetype i : picked) {
                const CBoardUserPtr& m = members.at(i);
                // The larger picture is chosen by the number of members, not by the number picked.
                pictures.append({UserPicture::imageForPictureUrl(members.size() >= 3 ? m->getProfilePicture2x()
                                                                                     : m->getProfilePicture()),
                                 m->isUserOnline()});
            }
            cell->showMembers(pictures);
            return;
        }
    }
    // The file is read when no cover was forwarded, and the binder's general thumbnail serves when
    // neither gives an image.
    QImage cover = m_binderPictures.value(board->getBoardId());
    if (cover.isNull())
        cover = m_pictures.fileImage(board->getBoardThumbnailPath());
    cell->setPicture(cover.isNull() ? CUserBoardExtension::getThumbnailImage(board) : cover);
}

TableRowView* PZGlobalSearchResultViewController::tableViewRowViewForRowInSection(PZSectionTableView*, qint64 row,
                                                                                  qint64 section)
{
    const PZGlobalSearchResultEntryPtr entry = entryAt(row, section);
    const QString identifier = cellIdentifier(entry);
    if (identifier.isEmpty())
        return nullptr;
    // Named after the cell it holds, so a row view handed back brings the right cell along.
    const QString rowIdentifier = identifier + QStringLiteral("Row");
    // A spare needs no change. The kinds listed as sub-items differ from those at the top level,
    // so the same identifier means the same row view class and grid setting.
    if (TableRowView* spare = m_resultTableView->makeRowViewWithIdentifier(rowIdentifier))
        return spare;
    TableRowView* rowView = makeRowView(entry);
    // Stores the identifier the row view is asked for above, so that a later request for this kind
    // can find it.
    rowView->setObjectName(rowIdentifier);
    PZGlobalSearchResultTableView::trackPointerOver(rowView);
    return rowView;
}

TableRowView* PZGlobalSearchResultViewController::makeRowView(const PZGlobalSearchResultEntryPtr& entry)
{
    if (std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(entry)) {
        auto* rowView = new PZSearchResultTableRow;
        rowView->setHideGrid(true);
        return rowView;
    }
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entry);
    if (item && item->isSubItem)
        return new PZSearchMoreResultTableRow;
    return new PZSearchResultTableRow;
}

qint64 PZGlobalSearchResultViewController::tableViewRowsOfSameHeightInSection(PZSectionTableView*, qint64 row, qint64 section)
{
    if (section < 0 || section >= m_sectionArray.size())
        return 1;
    // Binders whose items are not made yet are listed alike.
    return std::max<qint64>(1, m_sectionArray.at(section)->allSubItems.unmadeRunFrom(row));
}

double PZGlobalSearchResultViewController::tableViewHeightOfRowInSection(PZSectionTableView*, qint64 row, qint64 section)
{
    // Answered before entryAt, which would make the item just to learn a height. A made binder
    // gets the same kResultRowHeight below, so the row does not change its height when its item is
    // made.
    if (section >= 0 && section < m_sectionArray.size() && row >= 0 && row < m_sectionArray.at(section)->allSubItems.size()
        && !m_sectionArray.at(section)->allSubItems.isMade(row))
        return Rules::kResultRowHeight;
    const PZGlobalSearchResultEntryPtr entry = entryAt(row, section);
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entry);
    // What is left is the More row, or no entry at all, which takes no height.
    if (!item)
        return entry ? Rules::kMoreRowHeight : 0;
    if (!item->isSubItem)
        return Rules::kResultRowHeight;
    const QFont font = this->font();
    if (const auto feed = item->object<CObjectFeed>()) {
        const CBoardCommentPtr comment = feed->getBoardComment();
        // Measures the name and text that makeCell draws, with a missing comment counted as empty
        // in both places. The two must change together, or chat texts would be cut off or leave a
        // gap.
        return Rules::feedRowHeight(CObjectFeedConversation::actionActorFirstName(feed), comment ? comment->getText() : QString(),
                                    subRowTextWidth(), font);
    }
    if (const auto todo = item->object<CBoardTodo>())
        return Rules::todoRowHeight(todo->getName(), subRowTextWidth(), font);
    // Pages and members have one fixed height; chats and to-dos are measured, because their text
    // wraps.
    return Rules::kSubRowHeight;
}

double PZGlobalSearchResultViewController::tableViewHeightForHeaderInSection(PZSectionTableView*, qint64)
{
    return Rules::kHeaderHeight;
}

bool PZGlobalSearchResultViewController::tableViewShouldSelectAtIndexPath(PZSectionTableView*, const IndexPath& path)
{
    // The More row and a path without an entry cannot be selected, so hovering over More does not
    // highlight it.
    return bool(std::dynamic_pointer_cast<PZGlobalSearchResultItem>(entryAt(path.row(), path.section())));
}
