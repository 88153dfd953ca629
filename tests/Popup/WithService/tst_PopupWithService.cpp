// The popover against ravelo-service as a process: the demo user's binders in
// order with their sentences, another member's comment, Accept on an
// invitation, the unread total on the status item and the Dock badge, and
// "Mark All As Read" in the service and on the notification server.
#include "App/PZAppDelegate.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/PZBadgeImageView.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSearchField.h"
#include "Helpers/Views/PZTableView.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Platform/DockTile.h"
#include "Platform/Popover.h"
#include "Platform/StatusItem.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Popup/PZTimelineModel.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"
#include "Support/LocalServiceStart.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/PrivateHome.h"
#include "Support/EarlierSession.h"
#include "Support/ServiceProcess.h"
#include "Support/PrivateDisplay.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The same address finds the user through the driver and signs the application in, so the rows and
// the service's boards belong to one account.
const QString kDemoEmail = QStringLiteral("demo@ravelo.test");

// What one timeline row shows.
struct Row {
    QString boardId;
    QString title;
    QString sentence;
    // Empty when the badge view is hidden, and for a meet row, whose cell is not asked for a
    // badge.
    QString badge;
    // Taken from the Accept button being shown, not from the service's status, so it can be
    // compared with what the service says.
    bool invitation = false;
    bool meet = false;
};

// The service's "status" of a board the user is invited to but has not joined. It makes a board
// listed even with nothing unread, and such a board adds one to the unread total.
constexpr int kInvitedStatus = 10;

// A binder deserves a row when it has unread feeds, is an invitation or a meet.
bool isListed(const QJsonObject& board)
{
    // A missing key reads as 0 or false, so a board without any of the three fields is not listed.
    // A board with unread 0 and status 10 is.
    return board.value("unread").toInt() > 0 || board.value("status").toInt() == kInvitedStatus || board.value("is_meet").toBool();
}

// The time a row sorts by: a meet's start once started, else its creation;
// any other binder's last feed, else its last update.
quint64 sortTime(const QJsonObject& board)
{
    if (board.value("is_meet").toBool())
        return quint64(board.value(board.value("meet_started").toBool() ? "start_time" : "created_time").toDouble());
    // Zero, which is also what a missing key gives, means there is no feed to sort by. With
    // last_feed_time 0 and updated_time 500 the result is 500.
    const quint64 lastFeed = quint64(board.value("last_feed_time").toDouble());
    return lastFeed ? lastFeed : quint64(board.value("updated_time").toDouble());
}

QString describe(const QList<Row>& rows)
{
    QStringList lines;
    for (const Row& r : rows)
        lines << QStringLiteral("%1 | %2 | %3").arg(r.title, r.sentence, r.badge);
    return lines.join('\n');
}

}  // namespace

// The tests run in the order they are declared and share one signed-in application, one service
// and one open popover, so each starts from what the ones before it left. The comment test, for
// instance, relies on Chloé's chat still being last, as the listing test found it. The expected
// side comes from the service through the driver, the actual side from the widgets, the dock
// signals and the notification server. A new test that changes a board has to fit into this order.
class tst_PopupWithService : public QObject {
    Q_OBJECT
public:
    // The bus is kept by reference and has to outlive the test; main declares it first for that
    // reason.
    explicit tst_PopupWithService(PrivateBus& bus)
        : m_bus(bus)
    {
    }

public slots:
    // Being a public slot, it is not run as a test, since Qt Test takes the private ones. The
    // whole message is kept and unpacked later by lastDockCount.
    void onDockUpdate(const QDBusMessage& message) { m_dockUpdates << message; }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void aLinkInThePictureCacheIsNotDrawn();
    void listsTheDemoBindersInOrder();
    void commentMovesItsBinderToTheTop();
    void acceptOnAnInvitationJoins();
    void unreadTotalReachesStatusItemAndDock();
    void markAllAsReadClearsServiceAndNotifications();
    void clickOnTheSearchFieldShowsTheResults();

private:
    // Before the start: a chat's member gets a picture, and a link planted in
    // the picture cache where it will be kept leads to the user's key instead.
    void plantALinkInThePictureCache(const QString& userData);
    // Null if the popup holds another kind of controller. initTestCase checks this once, and the
    // other methods then use the result unchecked.
    PZStatusItemPopupTopViewController* top() const
    {
        return qobject_cast<PZStatusItemPopupTopViewController*>(m_delegate->statusItemPopup()->viewController());
    }
    PZStatusItemPopupViewController* timeline() const { return top()->mainPopupViewController(); }
    QList<Row> rows() const;
    QString boardNamed(const QString& title) const;
    // Higher status first, then the newer; equal keys in any order.
    bool inTimelineOrder(const QStringList& boardIds);
    QWidget* rowView(const QString& boardId) const;
    QString userId(const QString& email);
    QJsonArray serviceBoards();
    qint64 lastDockCount() const;

    // Holds the service's folder and the planted key. Declared first, it is destroyed last, after
    // the service process that works in it.
    QTemporaryDir m_dir;
    PrivateBus& m_bus;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<PZAppDelegate> m_delegate;
    // QDBusConnection has no default constructor, so it is built from a name here and replaced by
    // a connection to the private bus in initTestCase.
    QDBusConnection m_listener{QString()};
    // Oldest first; the last one is the badge as it stands now.
    QList<QDBusMessage> m_dockUpdates;
    // serviceBoards asks on behalf of this user, so it has to be set before the first call to it.
    QString m_demoId;
    QString m_plantedChat;
    QString m_key;
    // The key's content before the application starts, compared at the end to show that the file
    // was left as it was.
    QByteArray m_keyBytes;
};

// A reply without a "user_id" gives an empty string, which initTestCase checks for the demo user.
QString tst_PopupWithService::userId(const QString& email)
{
    return m_driver.result("driver.findUser", {{"email", email}}).value("user_id").toString();
}

// Every call asks the service anew, so a lambda built on it can be polled until a change has
// arrived.
QJsonArray tst_PopupWithService::serviceBoards()
{
    return m_driver.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray();
}

qint64 tst_PopupWithService::lastDockCount() const
{
    // Differs from a count of 0, so waiting for 0 cannot succeed before an update has come in at
    // all.
    if (m_dockUpdates.isEmpty())
        return -1;
    QVariantMap properties;
    // The properties are the signal's second argument. QtDBus hands over a nested map as a
    // QDBusArgument, which has to be streamed out by hand.
    m_dockUpdates.last().arguments().value(1).value<QDBusArgument>() >> properties;
    // A count that is not visible reads as 0, whatever number was sent with it.
    return properties.value(QStringLiteral("count-visible")).toBool()
        ? properties.value(QStringLiteral("count")).toLongLong()
        : 0;
}

// Reads each row twice over: the board's id from the model, the texts from the cell the table has
// for it. Nothing is cached, so a polled call sees the table as it is at that moment.
QList<Row> tst_PopupWithService::rows() const
{
    QList<Row> out;
    PZTimelineModel* model = timeline()->model();
    for (qsizetype i = 0; i < model->numberOfRows(); ++i) {
        Row row;
        row.boardId = model->boardAt(i)->getBoardId();
        QWidget* view = timeline()->tableView()->viewAtColumnRow(0, i, true);
        if (auto* topic = qobject_cast<PZTimeLineTopicCellView*>(view)) {
            row.title = topic->topicTextField()->text();
            row.sentence = topic->subTopicTextField()->text();
            // The text of a hidden badge is ignored, since it may be left from an earlier value.
            row.badge = topic->unreadBadgeView()->isHidden() ? QString() : topic->unreadBadgeView()->text();
            // isHidden tells whether the button itself was hidden. isVisible would also be false
            // when some parent is not on screen.
            row.invitation = !topic->acceptButton()->isHidden();
        } else if (auto* meet = qobject_cast<PZTimeLineTopicMeetCellView*>(view)) {
            row.meet = true;
            row.title = meet->titleLabel()->text();
            row.sentence = meet->hostLabel()->text();
        }
        // A row whose view is of neither kind is still added, with its board id alone, so the
        // positions in the list match those in the model.
        out << row;
    }
    return out;
}

QString tst_PopupWithService::boardNamed(const QString& title) const
{
    // The first match from the top wins when two rows share a title, and a title not shown gives
    // an empty id.
    for (const Row& r : rows())
        if (r.title == title)
            return r.boardId;
    return {};
}

bool tst_PopupWithService::inTimelineOrder(const QStringList& boardIds)
{
    // One reading of the service serves all pairs, so a change between two comparisons cannot
    // upset the result.
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue& v : serviceBoards())
        byId.insert(v.toObject().value("id").toString(), v.toObject());
    // Comparing neighbours is enough, as the order is transitive. A list of one or none counts as
    // ordered.
    for (qsizetype i = 1; i < boardIds.size(); ++i) {
        const QJsonObject a = byId.value(boardIds.at(i - 1));
        const QJsonObject b = byId.value(boardIds.at(i));
        const int sa = a.value("status").toInt();
        const int sb = b.value("status").toInt();
        // Status decides first: 10 before 5 passes whatever the times are. With equal status,
        // times 300 then 200 pass, 200 then 300 fail, and 200 twice passes.
        if (sa < sb || (sa == sb && sortTime(a) < sortTime(b)))
            return false;
    }
    return true;
}

// Null when the board has no row. The view should be fetched again after an update rather than
// kept, because the row may then have another.
QWidget* tst_PopupWithService::rowView(const QString& boardId) const
{
    PZTimelineModel* model = timeline()->model();
    for (qsizetype i = 0; i < model->numberOfRows(); ++i)
        if (model->boardAt(i)->getBoardId() == boardId)
            return timeline()->tableView()->viewAtColumnRow(0, i, true);
    return nullptr;
}

// The order matters: the notification server and the dock listener are on the bus before the
// application can send anything, the service runs before the sign-in, and the planted link is in
// place before the application looks for pictures.
void tst_PopupWithService::initTestCase()
{
    QVERIFY(m_bus.isRunning());
    m_notifications = std::make_unique<FakeNotificationServer>(m_bus.connect("notifications"));
    QVERIFY(m_notifications->start());
    m_listener = m_bus.connect("dock listener");
    // The empty service and path match any sender and any object, so the signal is caught wherever
    // the application sends it from.
    QVERIFY(m_listener.connect(QString(), QString(), QString::fromLatin1(DockTile::kInterface), QStringLiteral("Update"),
                               this, SLOT(onDockUpdate(QDBusMessage))));

    // Fills in both the process and the driver; every later driver call depends on it.
    QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
    m_demoId = userId(kDemoEmail);
    QVERIFY(!m_demoId.isEmpty());

    // Sign in on the application's own data folder, as an earlier run did.
    const QString userData = qEnvironmentVariable("XDG_DATA_HOME") + "/Ravelo/User";
    QVERIFY(EarlierSession::signIn(kDemoEmail, m_service->demoPassword(), 10000, userData));
    plantALinkInThePictureCache(userData);
    // A failed QVERIFY in the helper returns from the helper alone, so the failure has to be asked
    // for here to stop the start as well.
    if (QTest::currentTestFailed())
        return;

    m_delegate = std::make_unique<PZAppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
    // Both conditions are polled, as signing in goes on in the event loop after the launch calls
    // have returned.
    QTRY_VERIFY_WITH_TIMEOUT(m_delegate->userState() == 2 && m_delegate->statusItemPopup()->isEnable(), 20000);
    QVERIFY(top());

    // The timeline loads when the popover first shows it.
    m_delegate->statusItemPopup()->showPopover();
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->statusItemPopup()->popover()));
    QTRY_VERIFY_WITH_TIMEOUT(timeline()->model()->numberOfRows() > 0, 20000);
}

void tst_PopupWithService::plantALinkInThePictureCache(const QString& userData)
{
    // The chat needs exactly two members, so that its picture is the other one's, and it has to be
    // listed, or no row would draw that picture. If several match, the last is used.
    for (const QJsonValue& value : serviceBoards()) {
        const QJsonObject board = value.toObject();
        const QJsonArray members = board.value("members").toArray();
        if (board.value("is_private").toBool() && members.size() == 2 && isListed(board))
            m_plantedChat = board.value("id").toString();
    }
    QVERIFY(!m_plantedChat.isEmpty());
    QString other;
    for (const QJsonValue& value : serviceBoards())
        if (value.toObject().value("id").toString() == m_plantedChat)
            for (const QJsonValue& member : value.toObject().value("members").toArray())
                if (member.toObject().value("id").toString() != m_demoId)
                    other = member.toObject().value("id").toString();
    QVERIFY(!other.isEmpty());
    // The member's own picture: blue.
    QImage face(48, 48, QImage::Format_RGB32);
    face.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(face.save(&buffer, "PNG"));
    // The picture has to be set first, because the address read below is the one the service gives
    // for it.
    QCOMPARE(m_driver.call("driver.setPicture", {{"user_id", other}, {"data", QString::fromLatin1(png.toBase64())}})
                 .value("code")
                 .toInt(),
             0);
    QString remote;
    // The boards are fetched again: those read above date from before the picture was set.
    for (const QJsonValue& value : serviceBoards())
        if (value.toObject().value("id").toString() == m_plantedChat)
            for (const QJsonValue& member : value.toObject().value("members").toArray())
                if (member.toObject().value("id").toString() == other)
                    remote = member.toObject().value("picture_url").toString();
    QVERIFY(remote.startsWith("/pictures/"));
    // The key, here a picture (red) so that drawing it would show.
    m_key = m_dir.filePath("ssh/id_rsa");
    // QImage::save does not create folders, so the key's folder is made beforehand.
    QVERIFY(QDir().mkpath(QFileInfo(m_key).path()));
    QImage key(48, 48, QImage::Format_RGB32);
    key.fill(Qt::red);
    QVERIFY(key.save(m_key, "PNG"));
    QFile keyFile(m_key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // Read back from the file rather than from the image, so the later comparison is byte for byte
    // on what was stored.
    m_keyBytes = keyFile.readAll();
    const QString cache = userData + "/cache";
    QVERIFY(QDir().mkpath(cache));
    // The name is the SHA-256 of the picture's address as 64 hex digits, without an extension. It
    // has to match the name the application gives the cached picture, or the link would not stand
    // in its place.
    const QString kept = cache + "/" + QString::fromLatin1(QCryptographicHash::hash(remote.toUtf8(), QCryptographicHash::Sha256).toHex());
    QVERIFY(QFile::link(m_key, kept));
}

// The chat's row draws the member's own picture, or none, never the key.
void tst_PopupWithService::aLinkInThePictureCacheIsNotDrawn()
{
    QVERIFY(qobject_cast<PZTimeLineTopicCellView*>(rowView(m_plantedChat)));
    // The row's view as it is now: an update may give the row another.
    const auto drawn = [this](QRgb colour) {
        auto* cell = qobject_cast<PZTimeLineTopicCellView*>(rowView(m_plantedChat));
        if (!cell)
            return false;
        // Both pictures are filled with one colour, so the middle pixel tells them apart even if
        // the row scales them or rounds the corners.
        for (const QImage& image : cell->groupChatPicView()->images())
            if (!image.isNull() && image.pixel(image.width() / 2, image.height() / 2) == colour)
                return true;
        return false;
    };
    // The comparison covers the alpha as well; QColor's value is fully opaque.
    const QRgb own = QColor(Qt::blue).rgb();
    const QRgb planted = QColor(Qt::red).rgb();
    // The member's picture arrives from the service in its time.
    QTRY_VERIFY_WITH_TIMEOUT(drawn(own) || drawn(planted), 20000);
    // The wait above ends on either colour, so a wrongly drawn key is reported here at once
    // instead of as a timeout.
    QVERIFY2(!drawn(planted), "the row drew the file the link leads to");
    QVERIFY(drawn(own));
    QFile key(m_key);
    QVERIFY(key.open(QIODevice::ReadOnly));
    // Keeping the downloaded picture under the link's name must not write through the link into
    // the key.
    QCOMPARE(key.readAll(), m_keyBytes);
}

void tst_PopupWithService::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, perhaps before the delegate existed.
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_delegate.reset();
    // The arguments have to be the same as in the connect call for the match to be removed.
    m_listener.disconnect(QString(), QString(), QString::fromLatin1(DockTile::kInterface), QStringLiteral("Update"), this,
                          SLOT(onDockUpdate(QDBusMessage)));
}

void tst_PopupWithService::listsTheDemoBindersInOrder()
{
    const QList<Row> shown = rows();
    const QJsonArray boards = serviceBoards();
    // Exactly the binders that deserve attention, in the timeline's order.
    QStringList listed;
    for (const QJsonValue& v : boards)
        if (isListed(v.toObject()))
            listed << v.toObject().value("id").toString();
    QStringList shownIds;
    for (const Row& r : shown)
        shownIds << r.boardId;
    // Sets leave the order to the check further down. They also swallow duplicates, so the sizes
    // are compared too: a board shown twice gives equal sets but one row too many.
    QCOMPARE(QSet<QString>(shownIds.cbegin(), shownIds.cend()), QSet<QString>(listed.cbegin(), listed.cend()));
    QCOMPARE(shownIds.size(), listed.size());
    QVERIFY2(inTimelineOrder(shownIds), qPrintable(describe(shown)));

    // What the demo data makes of each row.
    struct Expected {
        const char* title;
        const char* sentence;
        const char* badge;
        bool invitation;
        bool meet;
    };
    // The order of this table does not matter, as rows are looked up by title. The strings are
    // UTF-8, hence fromUtf8 for names such as "Chloé".
    const Expected expected[] = {
        {"Weekly sync", "Host: David", "", false, true},
        {"Partner workshop", "Eva invited Demo to join this topic.", "1", true, false},
        {"Ann", "Ann: Great, I'll bring the prints.", "2", false, false},
        {"Chloé", "Chloé: Flights to Lyon are booked for the 12th.", "1", false, false},
    };
    QCOMPARE(shown.size(), qsizetype(std::size(expected)));
    for (const Expected& e : expected) {
        const auto row = std::find_if(shown.cbegin(), shown.cend(), [&](const Row& r) { return r.title == QString::fromUtf8(e.title); });
        // The failure message is the title that was not found; without this check the lines below
        // would dereference the end iterator.
        QVERIFY2(row != shown.cend(), e.title);
        QCOMPARE(row->sentence, QString::fromUtf8(e.sentence));
        QCOMPARE(row->badge, QString::fromUtf8(e.badge));
        QCOMPARE(row->invitation, e.invitation);
        QCOMPARE(row->meet, e.meet);
    }
    // The invitation and the meet come before the newer chats, the newer chat first.
    QCOMPARE(shown.at(2).title, "Ann");
    QCOMPARE(shown.at(3).title, "Chloé");
}

void tst_PopupWithService::commentMovesItsBinderToTheTop()
{
    // The private "Travel plans" shows under the other member's name.
    const QString travel = boardNamed("Chloé");
    QVERIFY(!travel.isEmpty());
    // The chat starts at the bottom, so that its move past Ann's can be seen.
    QCOMPARE(rows().last().boardId, travel);
    const QString chloe = userId("chloe.dubois@ravelo.test");
    const QJsonObject posted = m_driver.call("driver.comment", {{"board_id", travel}, {"user_id", chloe}, {"text", "Dinner on the 13th?"}});
    // A refused comment fails here rather than as a timeout in the waits below.
    QCOMPARE(posted.value("code").toInt(), 0);

    // Only the invitation and the meet stay above it.
    QTRY_COMPARE_WITH_TIMEOUT(rows().value(2).boardId, travel, 10000);
    // A row's view is filled when the table shows it, which may come later.
    QTRY_COMPARE_WITH_TIMEOUT(rows().value(2).sentence, QStringLiteral("Chloé: Dinner on the 13th?"), 10000);
    // The waits use value(2), which gives an empty row while the list is short; at(2) needs the
    // row to exist, which they have established.
    const Row row = rows().at(2);
    // One unread feed in the demo data and the new comment make two.
    QCOMPARE(row.badge, "2");
    QCOMPARE(rows().at(3).title, "Ann");
    QStringList ids;
    for (const Row& r : rows())
        ids << r.boardId;
    QVERIFY(inTimelineOrder(ids));
}

void tst_PopupWithService::acceptOnAnInvitationJoins()
{
    // The id is taken before the click and identifies the board from then on, whatever the row
    // shows meanwhile.
    const QString workshop = boardNamed("Partner workshop");
    auto* cell = qobject_cast<PZTimeLineTopicCellView*>(rowView(workshop));
    QVERIFY(cell);
    QVERIFY(!cell->acceptButton()->isHidden());
    QTest::mouseClick(cell->acceptButton(), Qt::LeftButton);

    // True once the service holds an "accepted" record for this very board; records of other
    // boards or kinds do not count.
    const auto accepted = [&] {
        const QJsonArray records = m_driver.result("driver.invitations", {{"user_id", m_demoId}}).value("records").toArray();
        return std::any_of(records.cbegin(), records.cend(), [&](const QJsonValue& r) {
            return r.toObject().value("board_id").toString() == workshop && r.toObject().value("kind").toString() == "accepted";
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(accepted(), 10000);
    // False also when the board is gone from the user's list, so leaving it would not pass for
    // joining.
    const auto member = [&] {
        for (const QJsonValue& v : serviceBoards())
            if (v.toObject().value("id").toString() == workshop)
                return v.toObject().value("status").toInt() != kInvitedStatus;
        return false;
    };
    QVERIFY(member());
    // The row follows: it stays, without Accept.
    const auto invitationShown = [&] {
        const QList<Row> shown = rows();
        return std::any_of(shown.cbegin(), shown.cend(), [&](const Row& r) { return r.boardId == workshop && r.invitation; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!invitationShown(), 10000);
    // The reloaded row's view is filled when the table shows it.
    QTRY_VERIFY_WITH_TIMEOUT(!boardNamed("Partner workshop").isEmpty(), 10000);
    // Asked again because the first wait also succeeds while the row is briefly absent during a
    // reload. Now the row is back and filled.
    QVERIFY(!invitationShown());
}

void tst_PopupWithService::unreadTotalReachesStatusItemAndDock()
{
    // Invitations count one, meets nothing, every other listed binder its unread feeds.
    qint64 total = 0;
    for (const QJsonValue& v : serviceBoards()) {
        const QJsonObject b = v.toObject();
        if (!isListed(b) || b.value("is_meet").toBool())
            continue;
        // With the badges of the demo data as first listed, this would be 1 for the invitation, 2
        // for Ann and 1 for Chloé, so 4, and nothing for the meet. The earlier tests have changed
        // these, so the sum is taken from the service.
        total += b.value("status").toInt() == kInvitedStatus ? 1 : b.value("unread").toInt();
    }
    // At zero the status item shows no number, so the comparison with the total's digits needs at
    // least one.
    QVERIFY(total > 0);
    StatusItem* item = m_delegate->statusItemPopup()->statusItem();
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QString::number(total), 10000);
    QCOMPARE(item->toolTip(), QStringLiteral("Ravelo: %1 unread").arg(total));
    QTRY_COMPARE_WITH_TIMEOUT(lastDockCount(), total, 10000);
}

void tst_PopupWithService::markAllAsReadClearsServiceAndNotifications()
{
    // A fresh comment, so a delivered notification is there to clear.
    const QString annChat = boardNamed("Ann");
    QVERIFY(!annChat.isEmpty());
    // The server's list keeps closed notifications too, so a new one is recognised by the list
    // growing.
    const qsizetype before = m_notifications->shown().size();
    m_driver.call("driver.comment", {{"board_id", annChat}, {"user_id", userId("ann.meyer@ravelo.test")}, {"text", "On my way."}});
    QTRY_VERIFY_WITH_TIMEOUT(m_notifications->shown().size() > before, 20000);
    const auto open = [&] {
        return std::count_if(m_notifications->shown().cbegin(), m_notifications->shown().cend(),
                             [](const FakeNotificationServer::Shown& s) { return !s.closed; });
    };
    // Without an open notification the later wait for none would prove nothing.
    QVERIFY(open() > 0);

    // Triggering the action runs what a click on the menu item would, without opening the menu.
    top()->markAllReadMenuItem()->trigger();

    // Returns names instead of a count, so a failure points at a binder that stayed unread.
    const auto unreadInService = [&] {
        QStringList unread;
        for (const QJsonValue& v : serviceBoards())
            if (v.toObject().value("unread").toInt() > 0)
                unread << v.toObject().value("name").toString();
        return unread;
    };
    QTRY_COMPARE_WITH_TIMEOUT(unreadInService(), QStringList(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(open(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lastDockCount(), 0, 10000);
    // With nothing unread the text is empty, not "0".
    QTRY_COMPARE(m_delegate->statusItemPopup()->statusItem()->text(), QString());
}

void tst_PopupWithService::clickOnTheSearchFieldShowsTheResults()
{
    Popover* popover = m_delegate->statusItemPopup()->popover();
    // The popover has been open since initTestCase; nothing in between closes it on purpose.
    QVERIFY(popover->isShown());
    popover->activateWindow();
    // Only an active window can give a widget the keyboard focus, so this has to come before the
    // focus checks.
    QVERIFY(QTest::qWaitForWindowActive(top()->window()));
    // The opened popover does not hand the field its focus by itself.
    QVERIFY(!top()->searchField()->hasFocus());
    QTest::mouseClick(top()->searchField(), Qt::LeftButton);
    QTRY_COMPARE(top()->showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    QTest::keyClicks(top()->searchField(), "plans");
    QTRY_COMPARE(top()->searchContentKey(), "plans");
    // The results size the popover while they are shown: the toolbar, their 100 and the line.
    QTRY_COMPARE(popover->contentSize().height(), PZStatusItemPopupTopViewController::kToolbarHeight + 100 + 1);
    QTest::mouseClick(top()->cancelSearchButton(), Qt::LeftButton);
    QTRY_COMPARE(top()->showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    // Leaving the search has to bring the timeline back, not just switch the mode.
    QVERIFY(!top()->mainPopupViewController()->isHidden());
}

// The display and the bus come before QApplication, which connects to the display as it is built.
// Destruction runs the other way: the test goes first, then the application, the bus and the
// display.
int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!display.start())
        return 1;
    // The bus the application's notifications and badge go to, before anything
    // in the process opens the session bus.
    PrivateBus bus;
    QString error;
    if (!bus.start(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    bus.useAsSessionBus();
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tst_PopupWithService test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PopupWithService.moc"
