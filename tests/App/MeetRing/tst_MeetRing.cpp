// Incoming meets as the user meets them: another member starts a meet with
// the user, the ring window shows the caller and plays its sound once, and the
// user's answers and the roster (the user's other device, other members)
// decide what happens to it.
#include "App/PZAppDelegate.h"
#include "App/PZAppMeets.h"
#include "Helpers/Views/PZAvatarImageView.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "MeetRing/PZMeetRingRequestViewController.h"
#include "MeetRing/PZMeetRingRequestWindow.h"
#include "MeetRing/PZMeetRingRequestWindowController.h"
#include "Popup/PZTimelineModel.h"
#include "SDK/LiveSessionModel.h"
#include "Support/Desktop/SoundSink.h"
#include "Support/LocalServiceStart.h"
#include "Support/PrivateHome.h"
#include "Support/EarlierSession.h"
#include "Support/ServiceProcess.h"
#include "Support/PrivateDisplay.h"
#include "Support/TestAccount.h"
#include "Modules/PZWebClient.h"
#include "Modules/PZWebClientLoader.h"
#include "Modules/PZWebEngineGraphics.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
const QString kPassword = QStringLiteral("ring test pass 5");

// Counts the ring windows that come on screen while it lives: a ring that
// another replaces at once has still been shown, and heard.
class RingShows : public QObject {
public:
    RingShows() { qApp->installEventFilter(this); }
    ~RingShows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<PZMeetRingRequestWindow*>(watched))
            ++count;
        return false;
    }
};
constexpr int kWait = 30000;
// A flood takes the service and the timeline a while on a loaded machine.
constexpr int kFloodWait = 240000;
// Longer than anything the main thread does at once.
constexpr int kBlockedMs = 60000;
const QColor kPictureColor(30, 160, 90);
SoundSink* g_sound = nullptr;
}  // namespace

class tst_MeetRing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void ringsWithTheCallerAndItsSoundOnce();
    void joiningFromAnotherDeviceClosesTheRingAndALaterMeetStillRings();
    void anotherMemberJoiningKeepsTheRing();
    void aMeetEndedWithinTheSecondNeverRings();
    // Last: it leaves the timeline full of meets.
    void aFloodOfMeetsRingsOnceForTheLatest_data();
    void aFloodOfMeetsRingsOnceForTheLatest();

private:
    // Starts a meet of the host with the user and the guest; its session key.
    QString startMeet(const QString& name, QString* boardId = nullptr);
    // Starts `count` meets at once, all asked for before any answer is read;
    // their session keys in the order they were started.
    QStringList startMeets(const QString& name, int count);
    static int shownRings();
    PZMeetRingRequestWindowController* ringFor(const QString& sessionKey) const;
    static QStringList webRoutes();
    void dismiss(const QString& sessionKey);

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<PZAppDelegate> m_delegate;
    TestAccount m_me;
    TestAccount m_host;
    TestAccount m_guest;
    int m_floodStarts = 0;
};

void tst_MeetRing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(startLocalService(m_service, m_dir.path() + "/service", m_driver));
    m_me = TestAccount::create(m_driver, "mia@ring.test", kPassword, "Mia", "Moss");
    m_host = TestAccount::create(m_driver, "hanna@ring.test", kPassword, "Hanna", "Host");
    m_guest = TestAccount::create(m_driver, "gil@ring.test", kPassword, "Gil", "Guest");
    QVERIFY(m_me.isValid() && m_host.isValid() && m_guest.isValid());
    // The caller's picture: one colour, to be known again on the ring.
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(kPictureColor);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    QCOMPARE(m_driver.call("driver.setPicture", {{"user_id", m_host.userId}, {"data", QString::fromLatin1(png.toBase64())}})
                 .value("code")
                 .toInt(),
             0);

    // Signed in as an earlier run left it.
    QVERIFY(EarlierSession::signIn(m_me.email, kPassword, kWait));
    m_delegate = std::make_unique<PZAppDelegate>();
    m_delegate->applicationWillFinishLaunching();
    m_delegate->applicationDidFinishLaunching();
    QTRY_VERIFY_WITH_TIMEOUT(m_delegate->userState() == 2 && m_delegate->timelineModel(), kWait);
}

void tst_MeetRing::cleanupTestCase()
{
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    m_delegate.reset();
}

void tst_MeetRing::cleanup()
{
    // No ring left over for the next test.
    if (PZMeetRingRequestWindowController* ring = m_delegate ? m_delegate->meets()->ringWindowController() : nullptr)
        dismiss(ring->sessionKey());
}

// The web client routes the open web windows show.
QStringList tst_MeetRing::webRoutes()
{
    QStringList routes;
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits("QWebEngineView"))
            routes.append(w->property("url").toUrl().fragment(QUrl::FullyDecoded));
    return routes;
}

QString tst_MeetRing::startMeet(const QString& name, QString* boardId)
{
    const QJsonObject meet = m_driver.result(
        "driver.startMeet", {{"user_id", m_host.userId}, {"name", name}, {"member_ids", QJsonArray{m_me.userId, m_guest.userId}}});
    if (boardId)
        *boardId = meet.value("board_id").toString();
    return meet.value("session_key").toString();
}

QStringList tst_MeetRing::startMeets(const QString& name, int count)
{
    QWebSocket& socket = m_driver.socket();
    // Ids of our own, far above the driver client's.
    const qint64 first = 1000000 + qint64(m_floodStarts) * 100000;
    m_floodStarts++;
    QHash<qint64, QString> keys;
    const QMetaObject::Connection answers = connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        const qint64 re = qint64(o.value("re").toDouble());
        if (re >= first && re < first + count)
            keys.insert(re, o.value("result").toObject().value("session_key").toString());
    });
    for (int i = 0; i < count; ++i) {
        const QJsonObject args{{"user_id", m_host.userId},
                               {"name", QStringLiteral("%1 %2").arg(name).arg(i)},
                               {"member_ids", QJsonArray{m_me.userId, m_guest.userId}}};
        const QJsonObject request{{"id", double(first + i)}, {"op", "driver.startMeet"}, {"args", args}};
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    }
    QDeadlineTimer deadline(kFloodWait);
    while (keys.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    disconnect(answers);
    QStringList ordered;
    for (qint64 id = first; id < first + count; ++id)
        if (!keys.value(id).isEmpty())
            ordered.append(keys.value(id));
    return ordered;
}

int tst_MeetRing::shownRings()
{
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PZMeetRingRequestWindow*>(w) && w->isVisible())
            ++shown;
    return shown;
}

PZMeetRingRequestWindowController* tst_MeetRing::ringFor(const QString& sessionKey) const
{
    PZMeetRingRequestWindowController* ring = m_delegate->meets()->ringWindowController();
    return ring && ring->sessionKey() == sessionKey && ring->window()->isVisible() ? ring : nullptr;
}

void tst_MeetRing::dismiss(const QString& sessionKey)
{
    PZMeetRingRequestWindowController* ring = ringFor(sessionKey);
    if (!ring)
        return;
    QPointer<PZMeetRingRequestWindowController> gone = ring;
    QTest::mouseClick(ring->viewController()->declineButton, Qt::LeftButton);
    QVERIFY(!m_delegate->meets()->ringWindowController());
    QTRY_VERIFY_WITH_TIMEOUT(!gone, kWait);
}

void tst_MeetRing::ringsWithTheCallerAndItsSoundOnce()
{
    const int played = g_sound->playedSounds();
    const int ended = g_sound->endedSounds();
    const QString key = startMeet("Design review");
    QVERIFY(!key.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(key), kWait);
    PZMeetRingRequestWindowController* ring = ringFor(key);
    QCOMPARE(ring->viewController()->callerNameTextField->text(), QStringLiteral("Hanna Host"));
    QCOMPARE(ring->viewController()->callStatusTextField->text(), QStringLiteral("Calling..."));
    const QImage shown = ring->viewController()->avatarImageView->avatorImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), kPictureColor);
    // Shown means visible, which ringFor() saw already: the ring also takes
    // the keyboard, so that it answers at once.
    QTRY_VERIFY_WITH_TIMEOUT(ring->window()->isActiveWindow(), kWait);

    // The calling sound starts with the ring and ends: heard once, no loop.
    QTRY_COMPARE_WITH_TIMEOUT(g_sound->playedSounds(), played + 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(g_sound->endedSounds(), ended + 1, kWait);
    QCOMPARE(g_sound->playedSounds(), played + 1);

    // Accept: the ring goes and the meet opens in a web window.
    QPointer<PZMeetRingRequestWindowController> gone = ring;
    QTest::mouseClick(ring->viewController()->acceptButton, Qt::LeftButton);
    QVERIFY(!m_delegate->meets()->ringWindowController());
    QTRY_VERIFY_WITH_TIMEOUT(!gone, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(webRoutes().contains("/api.joinMeet/" + key + "?header=1&type=agent"), 30000);
    PZWebClient* web = m_delegate->webClient()->loaded();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(web->isBingInMeet(), 30000);

    // While the user is in a meet in a web window nothing rings.
    const QString busy = startMeet("While busy");
    QTRY_VERIFY_WITH_TIMEOUT(m_delegate->meets()->sessionKey() == busy && m_delegate->meets()->pendingRings().isEmpty(), kWait);
    QVERIFY(!ringFor(busy));

    // Once the user has left it, a later meet rings again.
    m_delegate->closeAllOpendWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!web->isBingInMeet(), 30000);
    const QString later = startMeet("Later the same day");
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(later), kWait);
}

void tst_MeetRing::joiningFromAnotherDeviceClosesTheRingAndALaterMeetStillRings()
{
    const QString first = startMeet("Stand-up");
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(first), kWait);
    QPointer<PZMeetRingRequestWindowController> ring = m_delegate->meets()->ringWindowController();
    const QJsonObject entry = m_driver.result("driver.joinMeet", {{"session_key", first}, {"user_id", m_me.userId}, {"device", "phone"}});
    QVERIFY(!entry.value("roster_id").toString().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!ring, kWait);
    QVERIFY(m_delegate->meets()->isEnterMeetFromDevice());

    // Still in the first meet from the phone, the user is asked to the next one.
    const QString second = startMeet("Follow-up");
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(second), kWait);
    dismiss(second);
    m_driver.call("driver.leaveMeet", {{"session_key", first}, {"user_id", m_me.userId}});
}

void tst_MeetRing::anotherMemberJoiningKeepsTheRing()
{
    QString boardId;
    const QString key = startMeet("Planning", &boardId);
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(key), kWait);
    m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_host.userId}, {"device", "laptop"}});
    m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_guest.userId}, {"device", "phone"}});
    // A comment after both entries: once the timeline has it, the entries
    // before it have reached the application too.
    m_driver.result("driver.comment", {{"board_id", boardId}, {"user_id", m_guest.userId}, {"text", "Joining now"}});
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const CUserBoardPtr& board : m_delegate->timelineModel()->topicArray())
                if (board->getBoardId() == boardId)
                    return board->getUnreadFeedCount() > 0;
            return false;
        }(),
        kWait);
    QVERIFY(ringFor(key));
    QVERIFY(!m_delegate->meets()->isEnterMeetFromDevice());
    // A meet notification without a session key names no meet: the followed one stays.
    LiveSessionModel* followed = m_delegate->meets()->liveSessionModel();
    QVERIFY(followed);
    m_delegate->userNotificationCenterRequestJoinMeet(nullptr, QString());
    QCOMPARE(m_delegate->meets()->liveSessionModel(), followed);
    QCOMPARE(m_delegate->meets()->sessionKey(), key);
    dismiss(key);
}

void tst_MeetRing::aMeetEndedWithinTheSecondNeverRings()
{
    // A ring of another meet is on screen meanwhile.
    const QString ringing = startMeet("Still ringing");
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(ringing), kWait);
    QString boardId;
    const QString key = startMeet("Gone at once", &boardId);
    QCOMPARE(m_driver.call("driver.endMeet", {{"board_id", boardId}}).value("code").toInt(), 0);
    // The timeline saw it come and go, and no ring is left pending.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const CUserBoardPtr& board : m_delegate->timelineModel()->topicArray())
                if (board->getBoardId() == boardId)
                    return false;
            return m_delegate->meets()->pendingRings().isEmpty();
        }(),
        kWait);
    QVERIFY(m_delegate->meets()->ringWindowController() && m_delegate->meets()->ringWindowController()->sessionKey() != key);
    // The end of one meet leaves the other's ring alone.
    QVERIFY(ringFor(ringing));
    // Its roster model heard the end and went.
    QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->meets()->liveSessionModel(), kWait);
    dismiss(ringing);
}

void tst_MeetRing::aFloodOfMeetsRingsOnceForTheLatest_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("50 meets") << 50;
    QTest::newRow("1000 meets") << 1000;
}

void tst_MeetRing::aFloodOfMeetsRingsOnceForTheLatest()
{
    QFETCH(int, count);
    const int played = g_sound->playedSounds();
    RingShows shows;
    const QStringList keys = startMeets(QStringLiteral("Flood"), count);
    QCOMPARE(keys.size(), count);
    const QString latest = keys.last();

    // The latest rings, alone on the screen, with its sound.
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(latest) && shownRings() == 1, kFloodWait);
    QTRY_VERIFY_WITH_TIMEOUT(g_sound->playedSounds() > played, kWait);
    QVERIFY(m_delegate->meets()->pendingRings().isEmpty());
    QCOMPARE(m_delegate->meets()->sessionKey(), latest);
    // One sound stream at a time, whatever came before.
    QCOMPARE(g_sound->mostAtOnce(), 1);
    // Once: not every meet of the flood in its turn, each window replacing the one before.
    QTest::qWait(1500);
    QCOMPARE(shows.count, 1);

    // Still answering: a call to the service and back through the timeline.
    dismiss(latest);
    QCOMPARE(shownRings(), 0);
    const QString after = startMeet(QStringLiteral("After the flood"));
    QTRY_VERIFY_WITH_TIMEOUT(ringFor(after) && shownRings() == 1, kWait);
    dismiss(after);
}

int main(int argc, char** argv)
{
    PrivateDisplay display;
    if (!display.start())
        return 1;
    SoundSink sound;
    QString error;
    if (!sound.start(display.homePath() + "/sound", &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_sound = &sound;
    int result = 0;
    {
        PZWebEngineGraphics::deferUntilFirstWebPage();
        QApplication app(argc, argv);
        // A main thread that stops answering is a failure of its own, said
        // as such, rather than the test run's time running out.
        std::atomic<qint64> heartbeat = QDateTime::currentMSecsSinceEpoch();
        std::atomic_bool done = false;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] { heartbeat = QDateTime::currentMSecsSinceEpoch(); });
        beat.start(100);
        std::thread watchdog([&] {
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (!done && QDateTime::currentMSecsSinceEpoch() - heartbeat > kBlockedMs) {
                    fprintf(stderr, "FAIL: the main thread has not answered for %d s\n", kBlockedMs / 1000);
                    std::_Exit(2);
                }
            }
        });
        tst_MeetRing test;
        result = QTest::qExec(&test, argc, argv);
        done = true;
        watchdog.join();
    }
    return result;
}

#include "tst_MeetRing.moc"
