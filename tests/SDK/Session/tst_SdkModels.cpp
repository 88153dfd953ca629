// The model rules, over the in-process connection to the service library.
#include "SDK/DeliveryQueue.h"
#include "Support/Sdk/InProcessTransport.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/UserContactModel.h"
#include "SDK/UserProfileModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ConversationRecorder.h"
#include "Support/SdkRecorder.h"
#include "service/Stores/AccountStore.h"
#include "service/Http/LocalChannel.h"
#include "service/ServiceAssembly.h"
#include "service/Wire/ServiceLog.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kEmail = QStringLiteral("ann@example.test");
const QString kPassword = QStringLiteral("pass word 1");

// Writes into a list that outlives it, so a callback after its death would show.
class SinkDelegate : public QObject, public UserProfileModelDelegate {
public:
    explicit SinkDelegate(QStringList* sink)
        : m_sink(sink) {}
    std::function<void()> onCapFailed;
    void onReadUserCapFailed(qint32 code, const QString&) override
    {
        m_sink->append(QStringLiteral("capFailed:%1").arg(code));
        if (onCapFailed)
            onCapFailed();
    }

private:
    QStringList* m_sink;
};
}

class tst_SdkModels : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_serviceData;
    std::unique_ptr<ServiceAssembly> m_service;

    std::unique_ptr<RiZevadoRED> newSession(SdkRecorder& rec, QTemporaryDir& data)
    {
        return std::make_unique<RiZevadoRED>(QStringLiteral("Ravelo Mac/2.1/305"), data.path(), &rec);
    }
    bool signIn(RiZevadoRED& session, UserRegisterLoginModel& login)
    {
        login.loginUserWithEmail(kEmail, kPassword);
        return QTest::qWaitFor([&] { return session.userState() == 2; }, 5000);
    }

    void useServiceChannel()
    {
        ServiceCore* core = &m_service->core();
        RiZevadoRED::setTransportFactory([core]() -> SdkTransport* {
            return new InProcessTransport([core](auto deliver, auto drop) {
                QPointer<LocalChannel> channel = LocalChannel::open(*core, deliver, drop);
                return InProcessTransport::Link{
                    [channel](const QByteArray& text) { if (channel) channel->receive(text); },
                    [channel] { if (channel) channel->hangUp(); }};
            });
        });
    }

private slots:
    void initTestCase()
    {
        ServiceLog::setQuiet(true);
        ServiceAssembly::Options options;
        options.dataFolder = m_serviceData.path();
        m_service = std::make_unique<ServiceAssembly>(options);
        QVERIFY(m_service->start());
        QVERIFY(m_service->core().accounts().create(kEmail, kPassword, QStringLiteral("Ann"), QStringLiteral("Lee")));
        useServiceChannel();
    }
    void cleanupTestCase()
    {
        RiZevadoRED::setTransportFactory({});
    }

    void signInOrderInProcess()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        rec.inCall = true;
        QCOMPARE(login.loginUserWithEmail(kEmail, kPassword), 0);
        rec.inCall = false;
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"loginSuccess", "connected", "state:2"}), 5000);
        QVERIFY(!rec.wrongThreadOrInsideCall);
    }

    // The list the SDK loads at sign-in is an answer, not an event: its
    // pictures pass the same rule. The service never sends picture paths of its
    // own, so the far end of the channel adds a binder and a contact to it.
    void snapshotPicturesOutsideTheCacheAreDropped_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("kept");
        QTest::newRow("path elsewhere") << QStringLiteral("elsewhere") << false;
        QTest::newRow("file url elsewhere") << QStringLiteral("url") << false;
        QTest::newRow("sdk data folder") << QStringLiteral("data") << false;
        QTest::newRow("picture cache") << QStringLiteral("cache") << true;
    }
    void snapshotPicturesOutsideTheCacheAreDropped()
    {
        QFETCH(QString, where);
        QFETCH(bool, kept);
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        const QString path = where == QLatin1String("cache") ? data.filePath(QStringLiteral("cache/0a1b"))
            : where == QLatin1String("data")                 ? data.filePath(QStringLiteral("session.json"))
                                                             : elsewhere.filePath(QStringLiteral("planted.png"));
        const QString value = where == QLatin1String("url") ? QUrl::fromLocalFile(path).toString() : path;

        ServiceCore* core = &m_service->core();
        RiZevadoRED::setTransportFactory([core, value]() -> SdkTransport* {
            return new InProcessTransport([core, value](auto deliver, auto drop) {
                const auto planting = [deliver, value](const QByteArray& text) {
                    QJsonObject message = QJsonDocument::fromJson(text).object();
                    QJsonObject result = message.value("result").toObject();
                    if (!result.contains("boards"))
                        return deliver(text);
                    QJsonArray boards = result.value("boards").toArray();
                    boards.append(QJsonObject{{"id", "B-planted"},
                                              {"name", "Planted"},
                                              {"thumbnail", value},
                                              {"members", QJsonArray{QJsonObject{{"id", "U-planted"}, {"name", "Pat"}, {"picture", value}}}}});
                    QJsonArray contacts = result.value("contacts").toArray();
                    contacts.append(QJsonObject{{"id", "C-planted"}, {"name", "Pat"}, {"picture", value}});
                    result.insert("boards", boards);
                    result.insert("contacts", contacts);
                    message.insert("result", result);
                    deliver(QJsonDocument(message).toJson(QJsonDocument::Compact));
                };
                QPointer<LocalChannel> channel = LocalChannel::open(*core, planting, drop);
                return InProcessTransport::Link{
                    [channel](const QByteArray& text) { if (channel) channel->receive(text); },
                    [channel] { if (channel) channel->hangUp(); }};
            });
        });
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        const bool signedIn = signIn(*session, login);
        ConversationRecorder conversations;
        UserContactModel model(&conversations);
        const CUserBoardPtr board = model.getUserBoardByBoardId(QStringLiteral("B-planted"));
        const QList<CUserContactPtr> contacts = model.searchContactsWithKeyword(QStringLiteral("Pat"));
        session->cleanup();
        useServiceChannel();
        QVERIFY(signedIn);

        QVERIFY(board);
        QCOMPARE(board->getBoardName(), QStringLiteral("Planted"));
        QCOMPARE(board->getBoardThumbnailPath(), kept ? path : QString());
        QCOMPARE(board->getBoardMembers().size(), 1);
        QCOMPARE(board->getBoardMembers().first()->getProfilePicture(), kept ? QUrl::fromLocalFile(path) : QUrl());
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts.first()->getProfilePicture2x(), kept ? QUrl::fromLocalFile(path) : QUrl());
    }

    // Someone who can write into the picture cache leaves a link where a
    // member's picture will be kept, to the user's key. The member goes
    // without a picture, and the key is neither read nor written.
    void aLinkInThePictureCacheIsNotFollowed()
    {
        QTemporaryDir data;
        QTemporaryDir home;
        const QString key = home.filePath(QStringLiteral("id_rsa"));
        const QByteArray before("-----BEGIN OPENSSH PRIVATE KEY-----\n");
        {
            QFile file(key);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        const QString remote = QStringLiteral("/pictures/planted");
        const QString cached = data.filePath(QStringLiteral("cache/")
                                             + QString::fromLatin1(QCryptographicHash::hash(remote.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QVERIFY(QDir(data.path()).mkpath(QStringLiteral("cache")));
        QVERIFY(QFile::link(key, cached));

        ServiceCore* core = &m_service->core();
        RiZevadoRED::setTransportFactory([core, remote]() -> SdkTransport* {
            return new InProcessTransport([core, remote](auto deliver, auto drop) {
                const auto planting = [deliver, remote](const QByteArray& text) {
                    QJsonObject message = QJsonDocument::fromJson(text).object();
                    QJsonObject result = message.value("result").toObject();
                    if (!result.contains("boards"))
                        return deliver(text);
                    QJsonArray boards = result.value("boards").toArray();
                    boards.append(QJsonObject{{"id", "B-planted"},
                                              {"name", "Planted"},
                                              {"members", QJsonArray{QJsonObject{{"id", "U-planted"}, {"name", "Pat"}, {"picture_url", remote}}}}});
                    result.insert("boards", boards);
                    message.insert("result", result);
                    deliver(QJsonDocument(message).toJson(QJsonDocument::Compact));
                };
                QPointer<LocalChannel> channel = LocalChannel::open(*core, planting, drop);
                return InProcessTransport::Link{
                    [channel](const QByteArray& text) { if (channel) channel->receive(text); },
                    [channel] { if (channel) channel->hangUp(); }};
            });
        });
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        const bool signedIn = signIn(*session, login);
        ConversationRecorder conversations;
        UserContactModel model(&conversations);
        const CUserBoardPtr board = model.getUserBoardByBoardId(QStringLiteral("B-planted"));
        const QUrl picture = board && !board->getBoardMembers().isEmpty() ? board->getBoardMembers().first()->getProfilePicture() : QUrl();
        session->cleanup();
        useServiceChannel();
        QVERIFY(signedIn);

        QVERIFY(board);
        QCOMPARE(picture, QUrl());
        QVERIFY(!QFileInfo(cached).isSymLink());
        QFile after(key);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void cleanupStopsQueuedCallbacks_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("profile model, refused cap") << 0;
        QTest::newRow("profile model, refused logout") << 1;
        QTest::newRow("login model, empty e-mail") << 2;
    }
    void cleanupStopsQueuedCallbacks()
    {
        QFETCH(int, which);
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserProfileModel profile(&rec);
        UserRegisterLoginModel login(&rec);
        UserModelBase* model = which == 2 ? static_cast<UserModelBase*>(&login) : &profile;
        // Signed out, so each is refused at once and its failure is queued.
        if (which == 0)
            QCOMPARE(profile.getUserCap(), 400);
        else if (which == 1)
            QCOMPARE(profile.logout(), 400);
        else
            QCOMPARE(login.loginUserWithEmail(QString(), kPassword), 400);
        QVERIFY(!session->deliveryQueue()->isEmpty());
        model->cleanup();
        QTest::qWait(50);
        QVERIFY(rec.events.isEmpty());
        // And after cleanup, requests are refused without any callback.
        QCOMPARE(which == 2 ? login.loginUserWithEmail(kEmail, kPassword) : profile.getUserCap(), 400);
        QTest::qWait(50);
        QVERIFY(rec.events.isEmpty());
    }

    void refusalWithoutCleanupStillArrivesLater()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserProfileModel profile(&rec);
        rec.inCall = true;
        profile.getUserCap();
        rec.inCall = false;
        QVERIFY(rec.events.isEmpty());
        QTRY_COMPARE(rec.events, (QStringList{"capFailed:400"}));
        QVERIFY(!rec.wrongThreadOrInsideCall);
    }

    void deletedDelegateGetsNothing()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        QStringList sink;
        auto* delegate = new SinkDelegate(&sink);
        UserProfileModel profile(delegate);
        profile.getUserCap();
        delete delegate;
        QTest::qWait(50);
        QVERIFY(sink.isEmpty());
        QVERIFY(profile.canDeliver() == false);
    }

    void modelMayBeDeletedInsideItsCallback()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        QStringList sink;
        SinkDelegate delegate(&sink);
        auto* profile = new UserProfileModel(&delegate);
        delegate.onCapFailed = [&] { delete profile; profile = nullptr; };
        profile->getUserCap();
        profile->getUserCap();
        QTest::qWait(50);
        QCOMPARE(sink, (QStringList{"capFailed:400"}));
        QVERIFY(!profile);
    }

    void sessionCleanupInsideACallbackStopsTheSequence()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        rec.onEvent = [&](const QString& e) {
            if (e == QLatin1String("loginSuccess"))
                session->cleanup();
        };
        login.loginUserWithEmail(kEmail, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"loginSuccess"}), 5000);
        QTest::qWait(100);
        QCOMPARE(rec.events, (QStringList{"loginSuccess"}));
    }

    void cleanedUpLoginModelDoesNotWithdrawTheSignIn()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        login.loginUserWithEmail(kEmail, kPassword);
        login.cleanup();
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, (QStringList{"connected", "state:2"}), 5000);
    }

    void logoutWhileOfflineFailsAndKeepsTheUser()
    {
        QTemporaryDir data;
        SdkRecorder rec;
        auto session = newSession(rec, data);
        UserRegisterLoginModel login(&rec);
        QVERIFY(signIn(*session, login));
        // Stop reconnecting for the moment, then lose the channel.
        session->connection()->setAutoReconnect(false);
        for (ClientSession* s : m_service->core().sessions())
            s->close();
        QTRY_VERIFY(!session->connection()->isOpen());
        rec.events.clear();
        UserProfileModel profile(&rec);
        QCOMPARE(profile.logout(), -1);
        QTRY_VERIFY(rec.events.contains(QStringLiteral("logoutFailed:-1")));
        QCOMPARE(session->userState(), 2);
    }

    void requestOnAnIdleConnectionFailsLater()
    {
        bool called = false;
        qint32 code = 0;
        SdkConnection connection(new InProcessTransport({}));
        connection.request(QStringLiteral("user.cap"), {}, [&](const SdkReply& r) { called = true; code = r.code; });
        QVERIFY(!called);
        QTRY_VERIFY(called);
        QCOMPARE(code, -1);
    }
};

QTEST_GUILESS_MAIN(tst_SdkModels)
#include "tst_SdkModels.moc"
