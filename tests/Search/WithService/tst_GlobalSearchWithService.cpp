// The global search results against ravelo-service as a process, on an X
// server: contacts, team and binders in order with their counts, a search
// that finds nothing saying so, the pages of binders behind "More..." (never a
// binder the user is no member of), a binder expanded into its matches, every click
// reaching its route, a stale answer that changes nothing, and the banner
// under a search field that keeps the keyboard.
#include "Helpers/Views/PZSectionTableLayout.h"
#include "Helpers/Views/PZTableView.h"
#include "Platform/Bundle.h"
#include "SDK/BoardViewModel.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"
#include "SDK/CUserGroup.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Search/PZGlobalSearchResultBannerController.h"
#include "Search/PZGlobalSearchResultBannerControllerDelegate.h"
#include "Search/PZGlobalSearchResultBannerWindow.h"
#include "Search/PZGlobalSearchResultMoreItem.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "Search/PZGlobalSearchResultTableView.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"
#include "Search/PZGlobalSearchViewController.h"
#include "Search/PZGlobalSearchViewControllerDelegate.h"
#include "Search/PZGlobalSearchViewControllerUIDelegate.h"
#include "Search/PZSearchBoardView.h"
#include "Search/PZSearchContactCell.h"
#include "Search/PZSearchGroupUserCell.h"
#include "Search/PZSearchMoreBoardUserCell.h"
#include "Search/PZSearchMoreChatCell.h"
#include "Search/PZSearchMorePageCell.h"
#include "Search/PZSearchMoreTodoCell.h"
#include "Search/PZSearchMoreCell.h"
#include "Search/PZSearchResultSectionCell.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/LocalServiceStart.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "WebClient/PZWebRoutes.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("member pass 9");
// The key is lower case while the names made below are capitalised, so each search by it also
// relies on case being ignored.
const QString kKey = QStringLiteral("falcon");
// With pages of 20 this gives two full pages and a last one of 5, so "More..." is needed twice and
// then goes. The literals "Binders (45)" and "Falcon 45" below must change along with it.
constexpr int kBinders = 45;

// Builds the flat argument object of a driver call. The keys are string literals in plain ASCII; a
// key given twice keeps its last value.
QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// Each action as the route the web window would open.
class RouteRecorder : public PZGlobalSearchResultViewControllerActionDelegate {
public:
    QStringList routes;
    // Nothing is opened at this address; the object only builds strings. The tests build their
    // expected routes with this same object, so both sides share the base.
    PZWebRoutes web{QStringLiteral("http://service.test")};
    void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email) override
    {
        routes << web.startMeetWithEmail(email);
    }
    void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email) override
    {
        routes << web.startChatWithEmail(email);
    }
    void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override
    {
        routes << web.openToDoWithBoardId(boardId, sequence);
    }
    void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override
    {
        routes << web.openPageWithBoardId(boardId, sequence);
    }
    void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override
    {
        routes << web.openFeedWithBoardId(boardId, sequence);
    }
    void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId) override
    {
        routes << web.openTeamWithTeamId(teamId);
    }
};

// One instance serves all the tests through m_ui and its counters are not reset between them, so a
// test notes a counter first and compares the difference. The height is the last one announced.
class UIRecorder : public PZGlobalSearchResultViewControllerUIDelegate {
public:
    int started = 0;
    int finished = 0;
    int stopped = 0;
    double height = 0;
    void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double h) override { height = h; }
    void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) override { ++started; }
    void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) override { ++finished; }
    void globalSearchResultViewControllerDidStopSearch(PZGlobalSearchResultViewController*) override { ++stopped; }
};

// Made anew in the banner test, so its counts start from zero there and can be compared directly.
class BannerRecorder : public PZGlobalSearchResultBannerControllerDelegate {
public:
    int started = 0;
    int finished = 0;
    void globalSearchResultBannerControllerDidStartedSearch(PZGlobalSearchResultBannerController*) override { ++started; }
    void globalSearchResultBannerControllerDidFinishedSearch(PZGlobalSearchResultBannerController*) override { ++finished; }
};

// Takes both roles of the flat list. The actions go into one list, each with a word for its kind,
// so that a comparison checks kind, argument and order together; size and progress keep only the
// latest value.
class FlatRecorder : public PZGlobalSearchViewControllerDelegate, public PZGlobalSearchViewControllerUIDelegate {
public:
    QStringList calls;
    QSizeF size;
    bool progress = false;
    void globalSearchViewControllerOpenBoardWithId(PZGlobalSearchViewController*, const QString& id) override { calls << "board " + id; }
    void globalSearchViewControllerStartChatWithEmail(PZGlobalSearchViewController*, const QString& e) override { calls << "chat " + e; }
    void globalSearchViewControllerStartMeetWithEmail(PZGlobalSearchViewController*, const QString& e) override { calls << "meet " + e; }
    void globalSearchViewControllerResizeContent(PZGlobalSearchViewController*, const QSizeF& s) override { size = s; }
    void globalSearchViewControllerCancleShowProgress(PZGlobalSearchViewController*, bool show) override { progress = show; }
};

// Reads the object behind a row. A row outside the list or one that is not a result item, such as
// the "More..." row, gives null, so a test can ask about a row before knowing that it exists.
template <class T>
std::shared_ptr<T> objectAt(const PZGlobalSearchResultSectionItemPtr& section, qsizetype row)
{
    const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.value(row));
    return item ? item->object<T>() : nullptr;
}

// The same lookup for tests that need the item itself, for its state, its title or its identity,
// with null for a row that has no result item.
PZGlobalSearchResultItemPtr itemAt(const PZGlobalSearchResultSectionItemPtr& section, qsizetype row)
{
    return std::dynamic_pointer_cast<PZGlobalSearchResultItem>(section->allSubItems.value(row));
}

// The empty list is ruled out first, because last needs at least one row.
bool endsWithMore(const PZGlobalSearchResultSectionItemPtr& section)
{
    return !section->allSubItems.isEmpty()
        && std::dynamic_pointer_cast<PZGlobalSearchResultMoreItem>(section->allSubItems.last()) != nullptr;
}

}  // namespace

class tst_GlobalSearchWithService : public QObject {
    Q_OBJECT

private slots:
    // The first slot fills the service and logs in once for the whole class, so the tests share
    // one set of data. A test that changes it must put it back, as the renaming test does.
    void initTestCase();
    void cleanupTestCase();
    void listsContactsTeamAndBindersInOrder();
    void nothingFoundSaysSo_data();
    void nothingFoundSaysSo();
    void moreStepsThroughEveryBinderOnce();
    void expandingABinderShowsItsMatches();
    void everyClickReachesItsRoute();
    void eachRowShowsOneSquarePicture();
    void aPrivateConversationShowsItsMembers();
    void staleAnswerChangesNothing();
    void hoverSelectsTheRowUnderThePointer();
    void bannerHangsUnderTheFieldAndKeepsTheKeyboard();
    void flatListShowsContactsAndTopicsOnce();
    void aKeystrokeFillsTheRowsOnScreenAgain();
    void aBinderRenamedBetweenKeystrokesIsFoundByItsNewName();

private:
    QString drive(const QString& op, const QJsonObject& a, const char* field = nullptr);
    QString newAccount(const QString& first, QString* email);
    std::unique_ptr<PZGlobalSearchResultViewController> searchFor(const QString& key);
    void clickRow(PZGlobalSearchResultViewController& results, qint64 section, qint64 row);
    void clickMore(PZGlobalSearchResultViewController& results);
    qint64 binderRow(const PZGlobalSearchResultSectionItemPtr& section, const QString& boardId) const;

    // Members are destroyed in reverse order, so the directories outlive the service and the
    // session that work in them. m_tracePath is computed from m_sdkData and must stay below it.
    QTemporaryDir m_serviceData;
    QTemporaryDir m_sdkData;
    // The log lines, as the test tracer beside the executable writes them.
    QString m_tracePath = m_sdkData.filePath(QStringLiteral("trace.log"));
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    // The recorder's address is handed to the session and the login below, so it is declared
    // before them and outlives both.
    SdkRecorder m_rec;
    std::unique_ptr<RiZevadoRED> m_session;
    std::unique_ptr<UserRegisterLoginModel> m_login;
    int m_accounts = 0;
    QString m_me;
    QString m_other;
    QString m_otherEmail;
    QString m_contactEmail;
    QString m_teamId;
    QString m_rich;         // the binder with a chat, a page and a to-do that match
    QStringList m_notMine;  // matching binders the user is no member of
    QString m_private;      // a conversation of the user and two others
    // The page and to-do sequences come from the set-up, while this one is filled in by the test
    // that expands a binder.
    qint64 m_feedSequence = 0;
    qint64 m_pageSequence = 0;
    qint64 m_todoSequence = 0;
    // Each results controller gets pointers to these two. searchFor empties the routes before a
    // search but leaves the counters in m_ui as they are.
    RouteRecorder m_routes;
    UIRecorder m_ui;
};

// Sends one operation to the service's driver and returns the named field of its result as text. A
// failure is only logged and yields an empty string as a rule, so a caller that depends on the
// value has to check it.
QString tst_GlobalSearchWithService::drive(const QString& op, const QJsonObject& a, const char* field)
{
    const QJsonObject answer = m_driver.call(op, a);
    // An answer without a code counts as -1 and so as a failure, not as success.
    if (answer.value("code").toInt(-1) != 0)
        qWarning() << op << answer;
    const QJsonValue v = field ? answer.value("result").toObject().value(QLatin1String(field)) : QJsonValue();
    // Ids arrive as strings and sequences as numbers; both leave as text, so a sequence of 12
    // becomes "12" and the caller turns it back with toLongLong.
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

QString tst_GlobalSearchWithService::newAccount(const QString& first, QString* email)
{
    *email = QStringLiteral("search%1@example.test").arg(++m_accounts);
    return drive(QStringLiteral("driver.createAccount"),
                 args({{"email", *email}, {"password", kPassword}, {"first_name", first}, {"last_name", QStringLiteral("Doe")}}),
                 "user_id");
}

// Fills the service before the session logs in. The order of the steps matters, since binders are
// listed by their latest activity and the last steps decide which one leads.
void tst_GlobalSearchWithService::initTestCase()
{
    QVERIFY(m_serviceData.isValid());
    // Set before the service and the session start, so that their log lines reach the file which
    // nothingFoundSaysSo reads back.
    qputenv("RAVELO_TEST_TRACER_OUT", QFile::encodeName(m_tracePath));
    QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));

    QString myEmail;
    m_me = newAccount(QStringLiteral("Ann"), &myEmail);
    // The first name contains the key, so the member this account is in an expanded binder matches
    // too and gives the fourth row below it.
    m_other = newAccount(QStringLiteral("Falconer"), &m_otherEmail);
    // The number is padded to two digits. Names then sort in numeric order, and "falcon 1" finds
    // just 10 to 19; without the padding "Falcon 1" would be found as an eleventh.
    for (int i = 1; i <= kBinders; ++i) {
        const QString id = drive(QStringLiteral("driver.createBoard"),
                                 args({{"user_id", m_other}, {"name", QStringLiteral("Falcon %1").arg(i, 2, 10, QChar('0'))}, {"member_ids", QJsonArray{m_me}}}),
                                 "board_id");
        QVERIFY(!id.isEmpty());
        // The seventh is made before 38 others, so it is not the newest by its creation. Only the
        // activity added further down can bring it to the top.
        if (i == 7)
            m_rich = id;
    }
    // The user is a member but the name does not match, so a count of 45 also shows that the list
    // is filtered by name.
    drive(QStringLiteral("driver.createBoard"),
          args({{"user_id", m_other}, {"name", QStringLiteral("Unrelated")}, {"member_ids", QJsonArray{m_me}}}), "board_id");
    // Binders whose names match but that are not the user's: one of the other
    // member alone, one shared with a third account. Both have the newest
    // activity, so a leak would lead the first page.
    QString thirdEmail;
    const QString third = newAccount(QStringLiteral("Cleo"), &thirdEmail);
    m_notMine << drive(QStringLiteral("driver.createBoard"),
                       args({{"user_id", m_other}, {"name", QStringLiteral("Falcon private")}}), "board_id");
    m_notMine << drive(QStringLiteral("driver.createBoard"),
                       args({{"user_id", third}, {"name", QStringLiteral("Falcon of others")}, {"member_ids", QJsonArray{m_other}}}),
                       "board_id");
    // The name avoids the key, which keeps this binder out of the 45. Its members are its owner,
    // the user and a third account, so two pictures remain when the user is left out.
    m_private = drive(QStringLiteral("driver.createBoard"),
                      args({{"user_id", m_other}, {"name", QStringLiteral("Osprey chat")}, {"is_private", true}, {"member_ids", QJsonArray{m_me, third}}}),
                      "board_id");
    QVERIFY(!m_private.isEmpty());
    for (const QString& id : std::as_const(m_notMine)) {
        QVERIFY(!id.isEmpty());
        // The texts contain the key as well, so neither the name nor the content would keep these
        // binders out; only the membership does.
        drive(QStringLiteral("driver.comment"), args({{"board_id", id}, {"user_id", m_other}, {"text", QStringLiteral("falcon news")}}));
    }
    // Kept as a member because the lists are checked by this address and the chat and meet actions
    // are expected to carry it.
    m_contactEmail = QStringLiteral("falcon.contact@example.test");
    drive(QStringLiteral("driver.putContact"), args({{"user_id", m_me}, {"id", QStringLiteral("c-falcon")}, {"name", QStringLiteral("Falcon Contact")}, {"email", m_contactEmail}, {"division", QStringLiteral("Sales")}}));
    m_teamId = drive(QStringLiteral("driver.addTeam"),
                     args({{"name", QStringLiteral("Falcon Team")}, {"member_ids", QJsonArray{m_me, m_other}}}), "team_id");
    // Added after all 45 binders exist, so this activity puts the seventh at the head of the
    // newest-first list. The comment, the page and the to-do each contain the key and so each give
    // a row when the binder is expanded.
    drive(QStringLiteral("driver.comment"),
          args({{"board_id", m_rich}, {"user_id", m_other}, {"text", QStringLiteral("The falcon has landed")}}));
    m_pageSequence = drive(QStringLiteral("driver.addPage"),
                           args({{"board_id", m_rich}, {"user_id", m_other}, {"name", QStringLiteral("Falcon plan")}}), "sequence")
                         .toLongLong();
    m_todoSequence = drive(QStringLiteral("driver.addTodo"),
                           args({{"board_id", m_rich}, {"user_id", m_other}, {"name", QStringLiteral("Feed the falcon")}}),
                           "sequence")
                         .toLongLong();
    // A failed call returned an empty string, which toLongLong turns into 0. These two checks
    // catch that here instead of in a later test.
    QVERIFY(m_pageSequence > 0);
    QVERIFY(m_todoSequence > 0);

    m_session = std::make_unique<RiZevadoRED>(kApp, m_sdkData.path(), &m_rec);
    m_login = std::make_unique<UserRegisterLoginModel>(&m_rec);
    // The login is answered later, so the wait below holds back the first test. That one reads the
    // listed contacts and binders right after typing, without waiting again.
    m_login->loginUserWithEmail(myEmail, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_session->userState() == 2, 20000);
}

// The clients go first and the service last, so that they do not lose the service while they are
// still running.
void tst_GlobalSearchWithService::cleanupTestCase()
{
    m_login.reset();
    m_session.reset();
    m_service.reset();
}

// Shows a results view of its own for each test and types the key into it. It returns while the
// first page is still on its way, so a caller can look at the local results at once or wait for
// isSearching to turn false.
std::unique_ptr<PZGlobalSearchResultViewController> tst_GlobalSearchWithService::searchFor(const QString& key)
{
    m_routes.routes.clear();
    auto results = std::make_unique<PZGlobalSearchResultViewController>(std::make_unique<PZGlobalSearchSdkSource>(), &m_routes, &m_ui);
    results->resize(420, 700);
    results->show();
    // A warning and not QVERIFY, because that macro returns without a value and cannot be used in
    // a function that has to give one back.
    if (!QTest::qWaitForWindowExposed(results.get()))
        qWarning() << "results window not exposed";
    results->searchContentForKey(key);
    return results;
}

// Finds the row of the binder itself and returns -1 when it is not listed. Rows below an expanded
// binder are passed over.
qint64 tst_GlobalSearchWithService::binderRow(const PZGlobalSearchResultSectionItemPtr& section, const QString& boardId) const
{
    for (qsizetype row = 0; row < section->allSubItems.size(); ++row) {
        const auto item = itemAt(section, row);
        // The item is tested first, because the "More..." row has none.
        if (item && !item->isSubItem && item->object<CUserBoard>() && item->object<CUserBoard>()->getBoardId() == boardId)
            return row;
    }
    return -1;
}

// Clicks a row given by section and position. The table counts its rows flat, with the section
// headers among them, so the path is translated first.
void tst_GlobalSearchWithService::clickRow(PZGlobalSearchResultViewController& results, qint64 section, qint64 row)
{
    PZGlobalSearchResultTableView* table = results.resultTableView();
    const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(row, section));
    // A failed check leaves only this helper and not the test that called it, so callers ask
    // currentTestFailed afterwards.
    QVERIFY(flat >= 0);
    table->scrollRowToVisible(flat);
    // rectOfRow counts from the top of the content and the click from the top of the viewport.
    // With the bar at 600, a row centred at 900 is clicked at 300. The bar is read after the
    // scrolling, which may have moved it.
    const QPoint at = table->rectOfRow(flat).center() - QPoint(0, table->verticalScrollBar()->value());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
}

// Clicks the button in the last flat row, which is the "More..." row as long as pages remain.
// Callers check with endsWithMore first.
void tst_GlobalSearchWithService::clickMore(PZGlobalSearchResultViewController& results)
{
    PZGlobalSearchResultTableView* table = results.resultTableView();
    const qint64 last = table->numberOfRows() - 1;
    table->scrollRowToVisible(last);
    // The cast gives null when the last row is of another kind, and the check that follows then
    // fails instead of clicking a wrong row.
    auto* more = qobject_cast<PZSearchMoreCell*>(table->viewAtColumnRow(0, last, true));
    QVERIFY(more);
    QVERIFY(more->moreButton()->isVisible());
    QTest::mouseClick(more->moreButton(), Qt::LeftButton);
    // The spinner replaces the button until the page is in.
    auto* spinning = qobject_cast<PZSearchMoreCell*>(table->viewAtColumnRow(0, last, true));
    // isVisibleTo asks whether the spinner is shown within its cell, whatever the state of the
    // windows above. The cell was fetched again because the click may have given the row another
    // view.
    QVERIFY(spinning && spinning->progressIndicator()->isVisibleTo(spinning));
}

// Looks at the list twice: straight after typing, when only the local results are there, and again
// when the service has answered.
void tst_GlobalSearchWithService::listsContactsTeamAndBindersInOrder()
{
    auto results = searchFor(kKey);
    // The local results are there at once.
    QCOMPARE(results->sections().size(), 2);
    const auto contacts = results->sections().at(0);
    QCOMPARE(contacts->type, qint64(PZGlobalSearchResultSectionItem::Contacts));
    QCOMPARE(contacts->allSubItems.size(), 2);
    // The contact comes before the team within the one section, and both are counted together in
    // its header.
    QCOMPARE(objectAt<CUserContact>(contacts, 0)->getEmail(), m_contactEmail);
    QCOMPARE(objectAt<CUserGroup>(contacts, 1)->getGroupId(), m_teamId);
    const auto binders = results->sections().at(1);
    // All 45 are listed from local data with no "More..." row yet, and none can be expanded until
    // the service has confirmed it.
    QCOMPARE(binders->allSubItems.size(), kBinders);
    QCOMPARE(itemAt(binders, 0)->state, qint64(PZGlobalSearchResultItem::NoExpansion));
    auto header = [&](qint64 section) {
        // A section without a header cell gives an empty text, so the comparison fails with a
        // message instead of the test crashing.
        auto* cell = qobject_cast<PZSearchResultSectionCell*>(results->resultTableView()->sectionViewAtIndex(section, true));
        return cell ? cell->titleTextField()->text() : QString();
    };
    QCOMPARE(header(0), QStringLiteral("Contacts (2)"));
    QCOMPARE(header(1), QStringLiteral("Binders (45)"));
    // Newest activity first: the binder with the comment, page and to-do leads.
    QCOMPARE(objectAt<CUserBoard>(binders, 0)->getBoardId(), m_rich);
    // Compares neighbours, which is enough for the whole order. Equal times are allowed, since
    // binders made in quick succession may share one.
    for (qsizetype row = 1; row < binders->allSubItems.size(); ++row)
        QVERIFY(PZGlobalSearchResultRules::binderTime(objectAt<CUserBoard>(binders, row - 1))
                >= PZGlobalSearchResultRules::binderTime(objectAt<CUserBoard>(binders, row)));
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    // The service confirmed the first page: those binders can be expanded now.
    QCOMPARE(itemAt(binders, 0)->state, qint64(PZGlobalSearchResultItem::Collapsed));
    // The height told to the delegate, the height of the controller and that of the table's
    // content must be one and the same, because the surrounding window is sized by it.
    QCOMPARE(m_ui.height, results->contentHeight());
    QCOMPARE(results->contentHeight(), double(results->resultTableView()->contentHeight()));
}

// Both rows expect the same message: to the user a failed page and an empty one look alike.
void tst_GlobalSearchWithService::nothingFoundSaysSo_data()
{
    QTest::addColumn<bool>("serviceFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty page") << false << QStringLiteral("No search result");
    // A failed page ends the search all the same: nothing is left "Searching...".
    QTest::newRow("page failed") << true << QStringLiteral("No search result");
}

void tst_GlobalSearchWithService::nothingFoundSaysSo()
{
    QFETCH(bool, serviceFails);
    QFETCH(QString, message);
    // The fault has to be armed before the search, because searchFor sends the request at once.
    if (serviceFails)
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.search")}, {"code", 500}}));
    // The counter is shared with the tests before, so the end of this search is checked as exactly
    // one more.
    const int finishedBefore = m_ui.finished;
    auto results = searchFor(QStringLiteral("no such heron"));
    QVERIFY(results->sections().isEmpty());
    QVERIFY(results->isSearching());
    // With no local match the view stays empty but must not claim that nothing was found while the
    // service is still being asked.
    QCOMPARE(results->messageText(), QStringLiteral("Searching..."));
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    QCOMPARE(m_ui.finished, finishedBefore + 1);
    QCOMPARE(results->messageText(), message);
    QVERIFY(results->sections().isEmpty());
    QVERIFY(!results->resultTableView()->isVisible());
    // With no rows the table is hidden and the height falls back to the fixed one for an empty
    // view, which the delegate must be told as well.
    QCOMPARE(results->contentHeight(), PZGlobalSearchResultViewController::kEmptyHeight);
    QCOMPARE(m_ui.height, PZGlobalSearchResultViewController::kEmptyHeight);
    // What the user typed is theirs: the log has lines, never the key.
    QFile trace(m_tracePath);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QByteArray lines = trace.readAll();
    // Checked before the absence of the key: an empty log would pass the next line without proving
    // anything.
    QVERIFY(lines.contains("onBoardSearchRequest"));
    // "heron" appears in the key of this test and in no binder name, so finding it in the log can
    // only mean that the typed text was written there.
    QVERIFY2(!lines.contains("heron"), lines.constData());
}

// Pages through all the binders: 20 are loaded after the first answer, 40 after the first click
// and 45 after the second.
void tst_GlobalSearchWithService::moreStepsThroughEveryBinderOnce()
{
    auto results = searchFor(kKey);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    const auto binders = results->sections().at(1);
    QCOMPARE(results->haveLoadedBinderCount(), 20);
    QVERIFY(endsWithMore(binders));
    clickMore(*results);
    // The checks inside clickMore end only the helper, so the test has to stop here by itself.
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    QCOMPARE(results->haveLoadedBinderCount(), 40);
    // The section is read from the controller anew after each page, so the check does not depend
    // on an older section object still being the current one.
    QVERIFY(endsWithMore(results->sections().at(1)));
    clickMore(*results);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    QCOMPARE(results->haveLoadedBinderCount(), 45);
    const auto last = results->sections().at(1);
    // The third page brings 5 binders where a full one brings 20, so there is nothing more to ask
    // for and the row is gone.
    QVERIFY(!endsWithMore(last));
    QSet<QString> ids;
    for (qsizetype row = 0; row < last->allSubItems.size(); ++row) {
        QVERIFY(itemAt(last, row));
        // Each binder has now been confirmed by a page, so all of them can be expanded and not
        // just those of the first.
        QCOMPARE(itemAt(last, row)->state, qint64(PZGlobalSearchResultItem::Collapsed));
        ids.insert(objectAt<CUserBoard>(last, row)->getBoardId());
    }
    QCOMPARE(last->allSubItems.size(), kBinders);
    // As many distinct ids as rows: no binder was listed twice, neither between pages nor between
    // local and service results.
    QCOMPARE(ids.size(), kBinders);
    QCOMPARE(results->allBinderCount(), kBinders);
    // Binders of which the user is no member match by name, yet never come.
    for (const QString& id : std::as_const(m_notMine))
        QVERIFY2(!ids.contains(id), qPrintable(id));
}

// Expands the leading binder, checks the rows that appear below it, then folds and unfolds it
// again.
void tst_GlobalSearchWithService::expandingABinderShowsItsMatches()
{
    auto results = searchFor(kKey);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    const auto binders = results->sections().at(1);
    const qint64 row = binderRow(binders, m_rich);
    // The binder with the comment, the page and the to-do has the newest activity and so stands
    // first, as the set-up arranged.
    QCOMPARE(row, 0);
    PZGlobalSearchResultTableView* table = results->resultTableView();
    const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(row, 1));
    // Counted before the expansion; the four matches must raise it by four, and folding must bring
    // it back.
    const qint64 rowsBefore = table->numberOfRows();
    auto* cell = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, true));
    QVERIFY(cell && cell->moreButton()->isVisibleTo(cell));
    QTest::mouseClick(cell->moreButton(), Qt::LeftButton);
    // Compared without waiting: the state changes within the click, before the service can answer.
    QCOMPARE(itemAt(binders, row)->state, qint64(PZGlobalSearchResultItem::Searching));
    QTRY_COMPARE_WITH_TIMEOUT(itemAt(binders, row)->state, qint64(PZGlobalSearchResultItem::Expanded), 10000);
    // Chat, page, to-do, then the member whose name matches, in that order.
    QVERIFY(objectAt<CObjectFeed>(binders, row + 1));
    QCOMPARE(objectAt<CObjectFeed>(binders, row + 1)->getBoardComment()->getText(), QStringLiteral("The falcon has landed"));
    QCOMPARE(objectAt<CBoardPage>(binders, row + 2)->getSequence(), m_pageSequence);
    QCOMPARE(objectAt<CBoardTodo>(binders, row + 3)->getSequence(), m_todoSequence);
    QCOMPARE(objectAt<CBoardUser>(binders, row + 4)->getEmail(), m_otherEmail);
    // The next binder follows straight after the fourth match, so no further row was slipped in
    // between.
    QVERIFY(objectAt<CUserBoard>(binders, row + 5));
    QCOMPARE(table->numberOfRows(), rowsBefore + 4);
    m_feedSequence = objectAt<CObjectFeed>(binders, row + 1)->getSequence();

    // Folding and unfolding again reuses the same rows without a request.
    const auto firstSub = itemAt(binders, row + 1);
    // The cell is fetched again, because the row may have been given another view when the answer
    // came in.
    auto* again = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, true));
    QVERIFY(again);
    QTest::mouseClick(again->moreButton(), Qt::LeftButton);
    QCOMPARE(itemAt(binders, row)->state, qint64(PZGlobalSearchResultItem::Collapsed));
    QCOMPARE(table->numberOfRows(), rowsBefore);
    again = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, true));
    QVERIFY(again);
    QTest::mouseClick(again->moreButton(), Qt::LeftButton);
    // No wait here, unlike the first time. The row is expanded as soon as the click returns, which
    // a new request could not achieve.
    QCOMPARE(itemAt(binders, row)->state, qint64(PZGlobalSearchResultItem::Expanded));
    // The very same item object, not an equal one, so the rows were kept while the binder was
    // folded.
    QCOMPARE(itemAt(binders, row + 1), firstSub);
    QCOMPARE(table->numberOfRows(), rowsBefore + 4);
}

// Clicks one row of each kind and compares the route it leads to. The binder is expanded first,
// because the rows for chat, page, to-do and member exist only then.
void tst_GlobalSearchWithService::everyClickReachesItsRoute()
{
    auto results = searchFor(kKey);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    const auto binders = results->sections().at(1);
    PZGlobalSearchResultTableView* table = results->resultTableView();
    const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(0, 1));
    auto* cell = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, true));
    QVERIFY(cell);
    QTest::mouseClick(cell->moreButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(itemAt(binders, 0)->state, qint64(PZGlobalSearchResultItem::Expanded), 10000);
    // Read from the row itself, so that this test does not rely on the earlier one having filled
    // m_feedSequence.
    const qint64 feedSequence = objectAt<CObjectFeed>(binders, 1)->getSequence();
    const int stoppedBefore = m_ui.stopped;

    const PZWebRoutes& web = m_routes.web;
    struct Click {
        qint64 section;
        qint64 row;
        QString route;
    };
    // Section 0 holds the contact and the team; section 1 holds the binder at row 0 and its
    // matches at rows 1 to 4. The binder opens as its feed with sequence 0, the comment with its
    // own sequence, and a member opens a chat as a contact does.
    const QList<Click> clicks{
        {0, 0, web.startChatWithEmail(m_contactEmail)},
        {0, 1, web.openTeamWithTeamId(m_teamId)},
        {1, 0, web.openFeedWithBoardId(m_rich, 0)},
        {1, 1, web.openFeedWithBoardId(m_rich, feedSequence)},
        {1, 2, web.openPageWithBoardId(m_rich, m_pageSequence)},
        {1, 3, web.openToDoWithBoardId(m_rich, m_todoSequence)},
        {1, 4, web.startChatWithEmail(m_otherEmail)},
    };
    QStringList expected;
    for (const Click& click : clicks) {
        clickRow(*results, click.section, click.row);
        if (QTest::currentTestFailed())
            return;
        expected << click.route;
        // The whole list is compared after each click, so a click that reports two routes or none
        // fails at its own step.
        QCOMPARE(m_routes.routes, expected);
    }
    // Each click on a result also announces one stop of the search, so seven clicks add seven.
    QCOMPARE(m_ui.stopped, stoppedBefore + int(clicks.size()));
    // The binder id is percent-encoded into its place.
    QVERIFY(web.openFeedWithBoardId(QStringLiteral("a/b?c"), 0).contains(QStringLiteral("a%2Fb%3Fc")));
}

namespace {

// A missing picture counts as not square, so callers need no null check of their own.
bool isSquare(const QWidget* picture, int side)
{
    return picture && picture->width() == side && picture->height() == side;
}

// The expand buttons show a picture, never a character standing in for one.
bool showsPicture(const QAbstractButton* button)
{
    return button && !button->icon().isNull() && button->text().isEmpty();
}

}  // namespace

// Goes through each kind of row and checks its picture: the size by level, that an image is really
// set, and the presence shown beside it. Teams and to-dos have none.
void tst_GlobalSearchWithService::eachRowShowsOneSquarePicture()
{
    auto results = searchFor(kKey);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    PZGlobalSearchResultTableView* table = results->resultTableView();
    auto cellAt = [&](qint64 section, qint64 row) {
        const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(row, section));
        // Scrolling first brings the row into view, so the cell is checked as the user would see
        // it.
        table->scrollRowToVisible(flat);
        return table->viewAtColumnRow(0, flat, true);
    };
    const int side = PZSearchResultCell::kPictureSide;
    const int subSide = PZSearchResultCell::kSubRowPictureSide;
    for (qint64 section : {0, 1}) {
        auto* header = qobject_cast<PZSearchResultSectionCell*>(table->sectionViewAtIndex(section, true));
        QVERIFY(header);
        QVERIFY(showsPicture(header->expandButton()));
    }

    auto* contact = qobject_cast<PZSearchContactCell*>(cellAt(0, 0));
    QVERIFY(contact);
    // The general accessor and the specific one must name the same widget, so the row does not
    // hold a second picture.
    QCOMPARE(contact->pictureView(), contact->avatorImageView());
    QVERIFY(isSquare(contact->avatorImageView(), side));
    QVERIFY(!contact->avatorImageView()->avatorImage().isNull());
    auto* team = qobject_cast<PZSearchGroupUserCell*>(cellAt(0, 1));
    QVERIFY(team);
    QVERIFY(!team->pictureView());

    auto* binder = qobject_cast<PZSearchBoardView*>(cellAt(1, 0));
    QVERIFY(binder);
    QVERIFY(isSquare(binder->pictureView(), side));
    QVERIFY(binder->coverImageView()->isVisibleTo(binder));
    // The group picture may not exist at all or may exist hidden, since a cell can have shown a
    // private conversation before.
    QVERIFY(!binder->groupChatPicView() || !binder->groupChatPicView()->isVisibleTo(binder));
    QVERIFY(showsPicture(binder->moreButton()));
    QTest::mouseClick(binder->moreButton(), Qt::LeftButton);
    const auto binders = results->sections().at(1);
    QTRY_COMPARE_WITH_TIMEOUT(itemAt(binders, 0)->state, qint64(PZGlobalSearchResultItem::Expanded), 10000);
    // Fetched again after the expansion: the button has to show a picture in the expanded state
    // too, and the old pointer may no longer belong to this row.
    binder = qobject_cast<PZSearchBoardView*>(cellAt(1, 0));
    QVERIFY(binder);
    QVERIFY(showsPicture(binder->moreButton()));

    // Chat, page, to-do, member below the binder.
    auto* chat = qobject_cast<PZSearchMoreChatCell*>(cellAt(1, 1));
    QVERIFY(chat);
    QCOMPARE(chat->pictureView(), chat->avatorImageView());
    QVERIFY(isSquare(chat->avatorImageView(), subSide));
    QVERIFY(!chat->avatorImageView()->avatorImage().isNull());
    const CBoardUserPtr actor = objectAt<CObjectFeed>(binders, 1)->getActor();
    QVERIFY(actor);
    // The presence is compared with the member's own state and not with a fixed value, so the test
    // holds whether or not that account is online.
    QCOMPARE(chat->avatorImageView()->online(), actor->isUserOnline());
    auto* page = qobject_cast<PZSearchMorePageCell*>(cellAt(1, 2));
    QVERIFY(page);
    QVERIFY(isSquare(page->pictureView(), subSide));
    // A page of type 10 without a thumbnail shows the program's page picture.
    auto* pagePicture = qobject_cast<QLabel*>(page->pictureView());
    QVERIFY(pagePicture);
    QVERIFY(!pagePicture->pixmap().isNull());
    QCOMPARE(pagePicture->pixmap().toImage(), Bundle::image(QStringLiteral("search_page")));
    auto* todo = qobject_cast<PZSearchMoreTodoCell*>(cellAt(1, 3));
    QVERIFY(todo);
    QVERIFY(!todo->pictureView());
    auto* member = qobject_cast<PZSearchMoreBoardUserCell*>(cellAt(1, 4));
    QVERIFY(member);
    QCOMPARE(member->pictureView(), member->avatorImageView());
    QVERIFY(isSquare(member->avatorImageView(), subSide));
    QVERIFY(!member->avatorImageView()->avatorImage().isNull());
    QCOMPARE(member->avatorImageView()->online(), objectAt<CBoardUser>(binders, 4)->isUserOnline());
}

// A private conversation shows the pictures of its members in place of the cover.
void tst_GlobalSearchWithService::aPrivateConversationShowsItsMembers()
{
    auto results = searchFor(QStringLiteral("osprey"));
    // Only this binder has the word in its name and no contact does, so the binders form the first
    // and only section.
    QCOMPARE(results->sections().size(), 1);
    const CUserBoardPtr board = objectAt<CUserBoard>(results->sections().at(0), 0);
    QVERIFY(board);
    QCOMPARE(board->getBoardId(), m_private);
    QVERIFY(board->isPrivateConversation());
    PZGlobalSearchResultTableView* table = results->resultTableView();
    const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(0, 0));
    auto* cell = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, true));
    QVERIFY(cell);
    QVERIFY(isSquare(cell->pictureView(), PZSearchResultCell::kPictureSide));
    QVERIFY(cell->groupChatPicView());
    QVERIFY(cell->groupChatPicView()->isVisibleTo(cell));
    QVERIFY(!cell->coverImageView()->isVisibleTo(cell));
    // The two others, from the end of the list; never the user.
    QList<bool> online;
    const QList<CBoardUserPtr> members = board->getBoardMembers();
    // Walks the members from the end and leaves out the user, as the rule for member pictures
    // does, because the presences are compared in order.
    for (qsizetype i = members.size() - 1; i >= 0; --i) {
        if (!members.at(i)->isMyself())
            online << members.at(i)->isUserOnline();
    }
    QCOMPARE(online.size(), 2);
    QCOMPARE(cell->groupChatPicView()->images().size(), 2);
    for (const QImage& picture : cell->groupChatPicView()->images())
        QVERIFY(!picture.isNull());
    QCOMPARE(cell->groupChatPicView()->presences(), online);
}

// Hands the view an answer for a key that is no longer typed, once as a page and once as a
// failure. Neither may touch the count, the rows or the running search.
void tst_GlobalSearchWithService::staleAnswerChangesNothing()
{
    auto results = searchFor(QStringLiteral("falcon 0"));
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    const int finishedBefore = m_ui.finished;
    results->searchContentForKey(QStringLiteral("falcon 1"));
    QVERIFY(results->isSearching());
    QList<CUserBoardPtr> twenty;
    // Twenty is a full page. If it were taken in, the count would rise to 20 and a "More..." row
    // would appear, so the checks below would notice.
    for (int i = 0; i < 20; ++i)
        twenty << std::make_shared<CUserBoard>(QStringLiteral("stale-%1").arg(i));
    // The old key's page arrives after the new key was typed.
    results->searchSourceFoundBinders(QStringLiteral("falcon 0"), {twenty, {}, {}});
    results->searchSourceFailedBinders(QStringLiteral("falcon 0"), 1, QStringLiteral("late"));
    QCOMPARE(results->haveLoadedBinderCount(), 0);
    QVERIFY(results->isSearching());
    // The late failure must not end the search for the new key, so no end has been announced yet.
    QCOMPARE(m_ui.finished, finishedBefore);
    QCOMPARE(results->sections().last()->allSubItems.size(), 10);  // "Falcon 10" to "Falcon 19"
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    // The end announced now is the new key's own, and there is exactly one.
    QCOMPARE(m_ui.finished, finishedBefore + 1);
    QCOMPARE(results->haveLoadedBinderCount(), 10);
    QCOMPARE(results->allBinderCount(), 10);
    QVERIFY(!endsWithMore(results->sections().last()));
}

// Moving the pointer over a row selects it but opens nothing, which is why the routes are still
// empty at the end.
void tst_GlobalSearchWithService::hoverSelectsTheRowUnderThePointer()
{
    auto results = searchFor(kKey);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    PZGlobalSearchResultTableView* table = results->resultTableView();
    const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(1, 1));
    const QPoint at = table->rectOfRow(flat).center() - QPoint(0, table->verticalScrollBar()->value());
    QTest::mouseMove(table->viewport(), at);
    QTRY_COMPARE(table->selectedRow(), flat);
    QVERIFY(m_routes.routes.isEmpty());
}

// Follows one banner through its life under a real field: shown, moved with the window, clicked
// beside a result, then closed by a click on one.
void tst_GlobalSearchWithService::bannerHangsUnderTheFieldAndKeepsTheKeyboard()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    field->setFixedWidth(260);
    layout->addWidget(field);
    layout->addStretch();
    window.setGeometry(200, 100, 600, 500);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());

    BannerRecorder delegate;
    RouteRecorder routes;
    // Declared after the window, the field and both recorders, so it is destroyed before what it
    // points to.
    PZGlobalSearchResultBannerController banner(&delegate, &routes);
    // Real keys and a real pointer on the X server: a window that took the
    // keyboard on a click would show here.
    ScreenDriver screen;
    screen.type(QStringLiteral("falcon 2"));
    QTRY_COMPARE(field->text(), QStringLiteral("falcon 2"));
    banner.presentBannerForSearchField(field);
    // The field is not connected to the banner here. The test types real keys into the one and
    // passes the text on to the other by hand.
    banner.searchContentForKey(field->text());
    QVERIFY(banner.isBannerVisible());
    QCOMPARE(delegate.started, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!banner.resultTableViewController()->isSearching(), 10000);
    QCOMPARE(delegate.finished, 1);
    QVERIFY(QTest::qWaitForWindowExposed(banner.window()));

    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    // QRect::bottom is the last line inside the rectangle, so one is added to get below the field
    // and two more for the gap.
    QTRY_COMPARE(banner.window()->geometry().top(), fieldRect.bottom() + 1 + 2);
    QCOMPARE(banner.window()->geometry().left(), fieldRect.left());
    QCOMPARE(banner.window()->width(), fieldRect.width());
    QVERIFY(banner.window()->height() > 100);

    // Presenting again changes nothing.
    const QRect before = banner.window()->geometry();
    banner.presentBannerForSearchField(field);
    // The frame must stay as it is: a second call for the same field neither moves nor resizes the
    // banner.
    QCOMPARE(banner.window()->geometry(), before);

    // While the window moves the banner goes along, and a new height waits for the move to end.
    const int heightBefore = banner.window()->height();
    window.move(window.x() + 40, window.y() + 20);
    QTRY_VERIFY(banner.isTrackingParentWindow());
    // Called directly with a height that differs from the present one, as the results view would
    // do. The sender is not needed, so null stands in its place.
    banner.globalSearchResultViewControllerRefreshHeight(nullptr, 150);
    // Held back while the parent moves. Once the tracking ends the height is applied, 150 for the
    // rows plus 8 for the margins.
    QCOMPARE(banner.window()->height(), heightBefore);
    QTRY_VERIFY(!banner.isTrackingParentWindow());
    QTRY_COMPARE(banner.window()->height(), 150 + 8);  // the rows and the banner's margins
    const QRect moved(field->mapToGlobal(QPoint(0, 0)), field->size());
    QTRY_COMPARE(banner.window()->geometry().topLeft(), QPoint(moved.left(), moved.bottom() + 1 + 2));

    PZGlobalSearchResultViewController* results = banner.resultTableViewController();
    PZGlobalSearchResultTableView* table = results->resultTableView();
    // Turns a result row into a point on the screen, because the driver moves the real pointer and
    // knows nothing of widgets.
    auto globalCenterOf = [&](qint64 section, qint64 row) {
        const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(row, section));
        const QPoint at = table->rectOfRow(flat).center() - QPoint(0, table->verticalScrollBar()->value());
        return table->viewport()->mapToGlobal(at);
    };
    // A click on the header (not a result) and more typing: the field keeps the keyboard.
    const qint64 headerRow = table->layout().sectionsArray().front()->index;
    screen.click(table->viewport()->mapToGlobal(table->rectOfRow(headerRow).center()));
    // Typed after the click on the header. The key reaches the field only if the banner's window
    // did not take the keyboard.
    screen.type(QStringLiteral("0"));
    QTRY_COMPARE(field->text(), QStringLiteral("falcon 20"));
    QVERIFY(field->hasFocus());
    QVERIFY(window.isActiveWindow());
    QVERIFY(!banner.window()->isActiveWindow());

    // Hover over a result, then a click on it opens it and closes the banner.
    banner.searchContentForKey(field->text());
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    // "falcon 20" matches one binder and no contact, so section 0 holds the binders. The id is
    // read now, because the click empties the list.
    const QString boardId = objectAt<CUserBoard>(results->sections().at(0), 0)->getBoardId();
    screen.moveTo(globalCenterOf(0, 0));
    QTRY_COMPARE(table->selectedRow(), table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(0, 0)));
    screen.click(globalCenterOf(0, 0));
    QTRY_COMPARE(routes.routes, QStringList{routes.web.openFeedWithBoardId(boardId, 0)});
    QTRY_VERIFY(!banner.isBannerVisible());
    // The two searches account for two ends, so at least one more must have been announced by now.
    QVERIFY(delegate.finished >= 3);
    QVERIFY(field->hasFocus());
    // The closed banner drops its results, so the next search does not start by showing old ones.
    QVERIFY(results->sections().isEmpty());
}

// The flat list has no header rows and no teams; it puts the contacts first and then the binders
// by name.
void tst_GlobalSearchWithService::flatListShowsContactsAndTopicsOnce()
{
    FlatRecorder rec;
    PZGlobalSearchViewController flat;
    flat.setDelegate(&rec);
    flat.setUIDelegate(&rec);
    flat.resize(420, 600);
    flat.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flat));

    // An empty key shows the message straight away, without a search, and asks for the fixed
    // height of the empty view.
    flat.searchContentForKey(QString());
    QCOMPARE(flat.messageText(), QStringLiteral("No Results Found"));
    QVERIFY(flat.isMessageShown());
    QCOMPARE(rec.size.height(), 226.0);

    flat.searchContentForKey(kKey);
    QVERIFY(rec.progress);
    // One contact and 45 binders. The team also matches the key but has no row here.
    QCOMPARE(flat.numberOfRows(), 1 + kBinders);
    QCOMPARE(flat.sectionTitleAtRow(0), QStringLiteral("Contacts"));
    // A title belongs to the first row of its group: row 0 starts the contacts and row 1 the
    // topics, so row 2 has none.
    QCOMPARE(flat.sectionTitleAtRow(1), QStringLiteral("Topic"));
    QCOMPARE(flat.sectionTitleAtRow(2), QString());
    // Topics by name, ascending.
    QCOMPARE(flat.itemAtRow(1)->title, QStringLiteral("Falcon 01"));
    // The contact takes row 0, so the last of the 45 topics stands at row 45 and not 44.
    QCOMPARE(flat.itemAtRow(kBinders)->title, QStringLiteral("Falcon 45"));
    // More than 20 rows ask for 20 of them.
    QCOMPARE(rec.size.height(), 20 * PZGlobalSearchViewController::kRowHeight + 46);
    QTRY_VERIFY_WITH_TIMEOUT(!rec.progress, 10000);
    // The server's page repeats listed binders: each is still there once.
    QCOMPARE(flat.numberOfRows(), 1 + kBinders);
    // An answer for an older text is ignored.
    flat.onBoardSearchRequestSuccess({std::make_shared<CUserBoard>(QStringLiteral("old"))}, QStringLiteral("falc"));
    // The answer belongs to "falc" while "falcon" is typed, so the binder it carries must not be
    // added.
    QCOMPARE(flat.numberOfRows(), 1 + kBinders);

    PZTableView* table = flat.resultTableView();
    auto centerOf = [&](qint64 row) {
        table->scrollRowToVisible(row);
        // The scrolled distance is taken off after the row was brought into view, as in clickRow.
        return table->rectOfRow(row).center() - QPoint(0, table->verticalScrollBar()->value());
    };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centerOf(0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centerOf(1));
    flat.startMeet(0);
    const QString firstTopic = flat.itemAtRow(1)->object<CUserBoard>()->getBoardId();
    // Three calls for two clicks and one startMeet: the first row starts a chat when clicked and a
    // meeting when asked for one.
    QCOMPARE(rec.calls, (QStringList{"chat " + m_contactEmail, "board " + firstTopic, "meet " + m_contactEmail}));
    QTest::mouseMove(table->viewport(), centerOf(2));
    QTRY_COMPARE(table->selectedRow(), 2);
}

// A new key must refill the cells already on screen instead of building new ones, and a refilled
// cell must carry nothing over from its old binder.
void tst_GlobalSearchWithService::aKeystrokeFillsTheRowsOnScreenAgain()
{
    auto results = searchFor(kKey);
    // The first page made the binders on screen expandable: their buttons show.
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
    PZGlobalSearchResultTableView* table = results->resultTableView();
    QSet<QWidget*> shownBefore;
    // Only views that exist and are visible are collected; the null check is needed because a row
    // off the screen may have none.
    for (qint64 row = 0; row < table->numberOfRows(); ++row) {
        if (TableRowView* view = table->rowViewAtRow(row, false); view && view->isVisible())
            shownBefore << view->cellView();
    }
    // The next key has ten results, so more than ten cells must be on hand for all of them to be
    // reused.
    QVERIFY(shownBefore.size() > 10);

    results->searchContentForKey(QStringLiteral("falcon 1"));
    // Carries out pending deletions now, so that a cell given up with deleteLater is really gone
    // before the rows are examined.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(results->sections().size(), 1);
    const auto binders = results->sections().at(0);
    QCOMPARE(binders->allSubItems.size(), 10);
    int reused = 0;
    for (qint64 row = 0; row < binders->allSubItems.size(); ++row) {
        const qint64 flat = table->layout().rowForIndexPath(IndexPath::indexPathForRowInSection(row, 0));
        // Passing false keeps the lookup from making a cell itself, which would hide the fact that
        // the keystroke had left the row without one.
        auto* cell = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, flat, false));
        QVERIFY2(cell && cell->isVisible(), qPrintable(QStringLiteral("row %1 not on screen").arg(row)));
        // The test for membership adds 1 for a cell seen before and 0 for a new one, so ten rows
        // must add up to ten.
        reused += shownBefore.contains(cell);
        // Whatever binder the cell showed before, it shows this one now, not
        // yet confirmed by the service.
        QCOMPARE(cell->textField()->text(), itemAt(binders, row)->title);
        QCOMPARE(cell->toolTip(), itemAt(binders, row)->title);
        // The buttons were showing after the first search. For the new key no page has confirmed
        // the binders yet, so the button must be hidden again.
        QVERIFY(!cell->moreButton()->isVisibleTo(cell));
        QVERIFY(!cell->progressIndicator() || !cell->progressIndicator()->isVisibleTo(cell));
    }
    // Every row on screen is a cell shown before: the keystroke built none.
    QCOMPARE(reused, 10);
    // The views no row took again are out of sight.
    for (auto* view : table->viewport()->findChildren<TableRowView*>(Qt::FindDirectChildrenOnly)) {
        // A spare view may be kept, but one that is still visible has to belong to a row, or an
        // old result would show through.
        if (view->isVisible())
            QVERIFY(table->rowForView(view) >= 0);
    }
    // Lets the request that is still running end before the view is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
}

// A rename that arrives between two searches must be seen by the next one, in both directions:
// found by the new name and no longer by the old.
void tst_GlobalSearchWithService::aBinderRenamedBetweenKeystrokesIsFoundByItsNewName()
{
    auto results = searchFor(kKey);
    const auto before = results->sections().at(1);
    QCOMPARE(before->allSubItems.size(), kBinders);
    // The last row, the binder with the oldest activity. The shared object is kept, because the
    // new name is expected to arrive in this same object.
    const CUserBoardPtr board = objectAt<CUserBoard>(before, kBinders - 1);
    const QString oldName = itemAt(before, kBinders - 1)->title;
    const QString newName = QStringLiteral("Kestrel nest");
    auto renameTo = [&](const QString& name) {
        drive(QStringLiteral("driver.rename"), args({{"board_id", board->getBoardId()}, {"user_id", m_other}, {"name", name}}));
        // The service renames at once, but the client hears of it later; searching before the name
        // is in would still find the old one.
        QTRY_COMPARE_WITH_TIMEOUT(board->getBoardName(), name, 10000);
    };
    renameTo(newName);
    results->searchContentForKey(QStringLiteral("kestrel"));
    QCOMPARE(results->sections().size(), 1);
    QCOMPARE(results->sections().at(0)->allSubItems.size(), 1);
    QCOMPARE(itemAt(results->sections().at(0), 0)->title, newName);
    results->searchContentForKey(kKey);
    // One fewer than before, because the renamed binder no longer contains the key.
    QCOMPARE(results->sections().at(1)->allSubItems.size(), kBinders - 1);
    // Gives the name back, because the data is shared by all the tests and they count on 45
    // matching binders.
    renameTo(oldName);
    results->searchContentForKey(kKey);
    QCOMPARE(results->sections().at(1)->allSubItems.size(), kBinders);
    QTRY_VERIFY_WITH_TIMEOUT(!results->isSearching(), 10000);
}

QTEST_MAIN(tst_GlobalSearchWithService)
#include "tst_GlobalSearchWithService.moc"
