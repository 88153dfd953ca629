#pragma once
// The global search results: a "Contacts" section (local contacts and teams)
// and a "Binders" section (local binders at once, then the service's pages of
// 20 a fifth of a second later, "More..." for the next one). A binder row
// expands in place into its matching chats, pages, to-dos and members. What
// is found comes from its search source, whichever it is. Clicks go to the
// action delegate; busy state and height to the UI delegate.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZSectionTableViewDataSource.h"
#include "Helpers/Views/PZSectionTableViewDelegate.h"
#include "Search/PZGlobalSearchBinderMatches.h"
#include "Search/PZGlobalSearchMatches.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultSectionItem.h"
#include "Search/PZGlobalSearchResultTableViewDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"
#include "Search/PZGlobalSearchSource.h"
#include "Search/PZGlobalSearchSourceDelegate.h"
#include "Search/PZSearchBinderIndex.h"
#include "Search/PZSearchPictureCache.h"

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class PZGlobalSearchResultTableView;
class PZSearchBoardView;

class PZGlobalSearchResultViewController : public QWidget,
                                           public PZSectionTableViewDataSource,
                                           public PZSectionTableViewDelegate,
                                           public PZGlobalSearchResultTableViewDelegate,
                                           public PZGlobalSearchSourceDelegate {
    Q_OBJECT
public:
    // The height of the results with no rows.
    static constexpr double kEmptyHeight = 100;

    // Searches through `source`. Neither delegate is owned; their owners clear them before they go.
    PZGlobalSearchResultViewController(std::unique_ptr<PZGlobalSearchSource> source,
                                       PZGlobalSearchResultViewControllerActionDelegate* actionDelegate,
                                       PZGlobalSearchResultViewControllerUIDelegate* uiDelegate,
                                       QWidget* parent = nullptr);
    ~PZGlobalSearchResultViewController() override;

    void setActionDelegate(PZGlobalSearchResultViewControllerActionDelegate* delegate) { m_actionDelegate = delegate; }
    PZGlobalSearchResultViewControllerActionDelegate* actionDelegate() const { return m_actionDelegate; }
    void setUIDelegate(PZGlobalSearchResultViewControllerUIDelegate* delegate) { m_uiDelegate = delegate; }
    PZGlobalSearchResultViewControllerUIDelegate* uiDelegate() const { return m_uiDelegate; }
    // Searches from now on through `source`; what the last one was asked is dropped.
    void setSource(std::unique_ptr<PZGlobalSearchSource> source);

    void searchContentForKey(const QString& key);
    QString searchContentKey() const { return m_searchContentKey; }
    // Reports the wanted height again.
    void resizeContentWindow();
    // Back to idle: no key, no results, nothing held by the source until the next search.
    void cleanup();

    QString messageText() const { return m_messageTextField->text(); }
    // From a non-empty key until its page of binders has been answered.
    bool isSearching() const { return m_serverTimer.isActive() || m_awaitingPage || m_awaitingMatches; }
    const QList<PZGlobalSearchResultSectionItemPtr>& sections() const { return m_sectionArray; }
    PZGlobalSearchResultTableView* resultTableView() const { return m_resultTableView; }
    qint64 haveLoadedBinderCount() const { return m_haveLoadedBinderCount; }
    qint64 allBinderCount() const { return m_allBinderCount; }
    double contentHeight() const;

    // Row actions, also reached by the cells' buttons.
    void moreQuery(const IndexPath& path);
    void moreButtonClick(const IndexPath& path);
    void startMeet(const IndexPath& path);
    void sectionExpandButtonClick(qint64 section);

    // PZSectionTableViewDataSource
    qint64 numberOfSectionsInTableView(PZSectionTableView*) override;
    qint64 tableViewNumberOfRowsInSection(PZSectionTableView*, qint64 section) override;
    bool tableViewIsExpandInSection(PZSectionTableView*, qint64 section) override;
    QWidget* tableViewViewForSection(PZSectionTableView*, qint64 section) override;
    QWidget* tableViewViewForRowInSection(PZSectionTableView*, qint64 row, qint64 section) override;
    TableRowView* tableViewRowViewForRowInSection(PZSectionTableView*, qint64 row, qint64 section) override;
    // PZSectionTableViewDelegate
    double tableViewHeightOfRowInSection(PZSectionTableView*, qint64 row, qint64 section) override;
    qint64 tableViewRowsOfSameHeightInSection(PZSectionTableView*, qint64 row, qint64 section) override;
    double tableViewHeightForHeaderInSection(PZSectionTableView*, qint64 section) override;
    bool tableViewShouldSelectAtIndexPath(PZSectionTableView*, const IndexPath& path) override;
    void tableViewDidSelectedAtPath(PZSectionTableView*, const IndexPath& path) override;
    // PZGlobalSearchResultTableViewDelegate
    void globalSearchResultTableViewMouseMovedIntoLocation(PZGlobalSearchResultTableView*, const QPoint& at) override;
    void globalSearchResultTableViewMouseMovedOutOfViewToLoc(PZGlobalSearchResultTableView*, const QPoint&) override {}
    void globalSearchResultTableViewMouseDownAtLocation(PZGlobalSearchResultTableView*, const QPoint&) override {}
    // PZGlobalSearchSourceDelegate: an answer to a key no longer searched changes nothing.
    void searchSourceMatched(const QString& key, const PZGlobalSearchMatches& matches) override;
    void searchSourceFoundBinders(const QString& key, const PZGlobalSearchBinderPage& page) override;
    void searchSourceFailedBinders(const QString& key, qint32 code, const QString& message) override;
    void searchSourceFoundInBinder(const QString& boardId, const QString& key, bool found,
                                   const PZGlobalSearchBinderMatches& matches) override;

private:
    // The shown sections go to be freed on a later turn.
    void releaseSections();
    void generateFilterData();
    // The sections of what the key matched at once; `binders` at `positions`.
    void listMatches(const QList<CUserContactPtr>& contacts, const QList<CUserGroupPtr>& groups,
                     std::shared_ptr<const PZSearchBinderIndex::Binders> binders, const std::vector<qint32>& positions);
    void globalSearchBoardWithKeyword();
    void updateContentSize();
    void showOrHiddenResultTable();
    // `failed`: the page was not answered.
    void endPage(bool failed = false);
    PZGlobalSearchResultSectionItemPtr boardSectionItem() const;
    qint64 boardSectionIndex() const;
    PZGlobalSearchResultEntryPtr entryAt(qint64 row, qint64 section) const;
    // The row of the binder's item in the binders section, -1 when not listed.
    qint64 rowOfBinder(const QString& boardId) const;
    // Lists the sub-items the binder's item has gathered under its row, or ends its search when it has none.
    static PZGlobalSearchResultItemPtr addSubItem(const PZGlobalSearchResultItemPtr& item,
                                                  const std::shared_ptr<SdkObject>& object);
    void listUnderBinder(qint64 row, const PZGlobalSearchResultItemPtr& item);
    double subRowTextWidth() const;
    QWidget* makeCell(qint64 row, qint64 section);
    // The cover, or for a private conversation its members' pictures.
    void showBinderPicture(PZSearchBoardView* cell, const CUserBoardPtr& board);
    TableRowView* makeRowView(const PZGlobalSearchResultEntryPtr& entry);

    PZDelegatePointer<PZGlobalSearchResultViewControllerActionDelegate> m_actionDelegate;
    PZDelegatePointer<PZGlobalSearchResultViewControllerUIDelegate> m_uiDelegate;
    std::unique_ptr<PZGlobalSearchSource> m_source;
    PZGlobalSearchResultTableView* m_resultTableView;
    QLabel* m_messageTextField;
    QString m_searchContentKey;
    QList<PZGlobalSearchResultSectionItemPtr> m_sectionArray;
    qint64 m_haveLoadedBinderCount = 0;
    qint64 m_allBinderCount = 0;
    QTimer m_serverTimer;
    // Results replaced by a keystroke, kept until the event loop's next turn.
    QList<PZGlobalSearchResultSectionItemPtr> m_releasedSections;
    QTimer m_releaseTimer;
    PZSearchPictureCache m_pictures;
    // The pictures that came with the key's rows, by contact, binder and member id.
    QHash<QString, QImage> m_contactPictures;
    QHash<QString, QImage> m_binderPictures;
    QHash<QString, QImage> m_memberPictures;
    // The members a private conversation's row shows (when they came with it), by binder id;
    // a chat's writer's picture, by binder id and sequence.
    QHash<QString, QList<PZGlobalSearchMatches::MemberPicture>> m_binderMembers;
    QHash<std::pair<QString, qint64>, QImage> m_feedPictures;
    // The page asked for and not answered yet: only its answer counts.
    bool m_awaitingPage = false;
    // The key's matches asked for and not answered yet.
    bool m_awaitingMatches = false;
    QString m_awaitingKey;
    qint64 m_awaitingStart = 0;
};
