// A long list on a slow service: the popover's timeline says the list is
// still loading while its later pages come, and stops once the last page is
// in, or says that not every binder came when a later page fails, until that
// page, asked again, comes.
#include "Helpers/Views/PZTableView.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Popup/PZTimelineModel.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserContactModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("loading pass 3");
// Three pages of the SDK's 500, each answered this much later.
constexpr int kBinders = 1200;
constexpr int kPaceMs = 1500;

}  // namespace

class tst_PopupListLoading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void loadingLineFollowsTheList_data();
    void loadingLineFollowsTheList();
    void laterPagesShowAtOnce();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    int m_accounts = 0;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<SdkRecorder> m_sdk;
    std::unique_ptr<RiZevadoRED> m_session;
    std::unique_ptr<UserRegisterLoginModel> m_login;
};

void tst_PopupListLoading::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service");
    QVERIFY(m_service->start());
    qputenv("RAVELO_SERVICE_URL", m_service->baseURL().toUtf8());
    QVERIFY(m_driver.connectTo(m_service->port()));
}

void tst_PopupListLoading::cleanup()
{
    m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "pace"}, {"ms", 0}});
    m_login.reset();
    if (m_session)
        m_session->cleanup();
    m_session.reset();
    m_sdk.reset();
    m_data.reset();
}

void tst_PopupListLoading::loadingLineFollowsTheList_data()
{
    QTest::addColumn<bool>("laterPageFails");
    // Binders with an unread feed are rows from the first page on; without,
    // the timeline is empty until one changes.
    QTest::addColumn<int>("unread");
    QTest::newRow("the whole list comes") << false << 0;
    QTest::newRow("a later page fails") << true << 0;
    QTest::newRow("the whole list comes under rows") << false << 1;
    QTest::newRow("a later page fails under rows") << true << 1;
}

void tst_PopupListLoading::loadingLineFollowsTheList()
{
    QFETCH(bool, laterPageFails);
    QFETCH(int, unread);
    const QString email = QStringLiteral("loading%1@example.test").arg(++m_accounts);
    const QString me = m_driver
                           .result("driver.createAccount",
                                   {{"email", email}, {"password", kPassword}, {"first_name", "Long"}, {"last_name", "List"}})
                           .value("user_id")
                           .toString();
    QVERIFY(!me.isEmpty());
    QCOMPARE(m_driver.result("driver.seedBoards", {{"user_id", me}, {"count", kBinders}, {"unread", unread}}).value("created").toInt(),
             kBinders);
    QCOMPARE(m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "pace"}, {"ms", kPaceMs}}).value("code").toInt(-1), 0);

    m_data = std::make_unique<QTemporaryDir>();
    m_sdk = std::make_unique<SdkRecorder>();
    m_session = std::make_unique<RiZevadoRED>(kApp, m_data->path(), m_sdk.get());
    m_login = std::make_unique<UserRegisterLoginModel>(m_sdk.get());
    m_login->loginUserWithEmail(email, kPassword);
    // Signed in on the first page.
    QTRY_VERIFY_WITH_TIMEOUT(m_session->userState() == 2, 10000);
    if (laterPageFails)
        QCOMPARE(m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "fail"}, {"code", 500}}).value("code").toInt(-1), 0);

    PZStatusItemPopupViewController timeline;
    timeline.reload();
    timeline.show();
    QLabel* line = timeline.listLoadingIndicator();
    QLabel* empty = timeline.timelineReadIndicator();
    if (unread > 0) {
        QVERIFY(line->isVisibleTo(&timeline));
        QCOMPARE(line->text(), QStringLiteral("Loading binders\u2026"));
    } else {
        // No rows yet: the empty state says only that the list loads.
        QVERIFY(empty->isVisibleTo(&timeline));
        QCOMPARE(empty->text(), QStringLiteral("Loading binders\u2026"));
        QVERIFY(!line->isVisibleTo(&timeline));
    }
    QVERIFY(timeline.model()->userContactModel()->getConversations().size() < kBinders);
    const double loadingHeight = timeline.updateContentSize().height();

    if (laterPageFails) {
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Not every binder could be loaded."), 15000);
        QVERIFY(line->isVisibleTo(&timeline));
        QVERIFY(timeline.model()->userContactModel()->getConversations().size() < kBinders);
        if (unread == 0)
            QCOMPARE(empty->text(), QStringLiteral("No New Update"));
    }
    // A failed page is asked again without a reconnect: the whole list comes.
    QTRY_VERIFY_WITH_TIMEOUT(!timeline.model()->listLoading() && timeline.model()->listLoadingFailure() == 0, 20000);
    QVERIFY(!line->isVisibleTo(&timeline));
    QCOMPARE(timeline.model()->userContactModel()->getConversations().size(), kBinders);
    if (unread > 0) {
        // The popover gives the line's room back.
        QVERIFY(timeline.updateContentSize().height() < loadingHeight);
        QCOMPARE(timeline.model()->numberOfRows(), kBinders);
    } else {
        QCOMPARE(empty->text(), QStringLiteral("No New Update"));
    }
}

// The rows of each later page stand in their places as the page comes, in
// the list's order, without a slide: a slide per row of a long list kept the
// program busy and drew rows over each other.
void tst_PopupListLoading::laterPagesShowAtOnce()
{
    const QString email = QStringLiteral("loading%1@example.test").arg(++m_accounts);
    const QString me = m_driver
                           .result("driver.createAccount",
                                   {{"email", email}, {"password", kPassword}, {"first_name", "Long"}, {"last_name", "Pages"}})
                           .value("user_id")
                           .toString();
    QVERIFY(!me.isEmpty());
    // Each binder with an unread feed: every one is a row.
    QCOMPARE(m_driver.result("driver.seedBoards", {{"user_id", me}, {"count", kBinders}, {"unread", 1}}).value("created").toInt(),
             kBinders);
    QCOMPARE(m_driver.call("driver.armFault", {{"op", "board.snapshot"}, {"kind", "pace"}, {"ms", kPaceMs}}).value("code").toInt(-1), 0);

    m_data = std::make_unique<QTemporaryDir>();
    m_sdk = std::make_unique<SdkRecorder>();
    m_session = std::make_unique<RiZevadoRED>(kApp, m_data->path(), m_sdk.get());
    m_login = std::make_unique<UserRegisterLoginModel>(m_sdk.get());
    m_login->loginUserWithEmail(email, kPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_session->userState() == 2, 10000);

    PZStatusItemPopupViewController timeline;
    timeline.resize(PZStatusItemPopupViewController::kWidth, 300);
    timeline.reload();
    timeline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&timeline));
    PZTableView* table = timeline.tableView();
    const qint64 firstPage = table->numberOfRows();
    QVERIFY(timeline.model()->listLoading());
    bool slid = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &timeline, [&] { slid = slid || table->isSliding(); });
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(!timeline.model()->listLoading(), 20000);
    watch.stop();
    QVERIFY2(table->numberOfRows() > firstPage, "the later pages brought no rows");
    QCOMPARE(table->numberOfRows(), timeline.model()->numberOfRows());
    QVERIFY2(!slid, "rows of a page slid in");
    // The rows in the list's order, the total as a count over every row.
    const QList<CUserBoardPtr>& rows = timeline.model()->topicArray();
    for (qsizetype i = 1; i < rows.size(); ++i)
        QVERIFY(PZTimelineList::compareBoards(rows.at(i - 1), rows.at(i)) <= 0);
    QCOMPARE(timeline.model()->totalUnreadFeedCount(), timeline.model()->getTotalUnreadFeedCount());
    // The rows in sight are the first rows, in place.
    for (qint64 row = 0; row < 3; ++row) {
        TableRowView* view = table->rowViewAtRow(row, false);
        QVERIFY(view);
        QCOMPARE(view->geometry().top(), table->rectOfRow(row).top());
    }
}

QTEST_MAIN(tst_PopupListLoading)
#include "tst_PopupListLoading.moc"
