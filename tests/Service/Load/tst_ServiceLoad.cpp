// Many clients at once: 50 signed-in clients each send 200 requests without
// waiting, and every request gets its answer.
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Starts a service on a temporary directory, uses a driver connection to create 50 accounts and
// ten boards, then signs in one client per account. Requests go out in rounds, one from each
// client per round, with the round number choosing the operation. Answers are counted in each
// client's answered field, and the test polls the sum until all 10000 are in. A last look through
// the driver counts the comments that the run created.
class tst_ServiceLoad : public QObject {
    Q_OBJECT

private slots:
    void fiftyClientsTwoHundredRequestsEach()
    {
        constexpr int kClients = 50;
        constexpr int kRequests = 200;
        // Declared before the service so that it is destroyed after it: the directory is removed
        // only once the ServiceProcess object is gone.
        QTemporaryDir data;
        ServiceProcess service(data.path());
        QVERIFY(service.start());
        DriverClient driver;
        QVERIFY(driver.connectTo(service.port()));

        // Binders of five members, so comments fan out while everyone asks.
        constexpr int kPerBinder = 5;
        QStringList ids;
        const QString password = QStringLiteral("load pass 1");
        for (int i = 0; i < kClients; ++i) {
            QJsonObject a;
            a.insert("email", QStringLiteral("load%1@example.test").arg(i));
            a.insert("password", password);
            ids.append(driver.result(QStringLiteral("driver.createAccount"), a).value("user_id").toString());
            QVERIFY(!ids.last().isEmpty());
        }
        QStringList boardIds;
        for (int i = 0; i < kClients; i += kPerBinder) {
            QJsonObject b;
            b.insert("user_id", ids.at(i));
            b.insert("name", QStringLiteral("Load room %1").arg(i));
            b.insert("member_ids", QJsonArray::fromStringList(ids.mid(i, kPerBinder)));
            boardIds.append(driver.result(QStringLiteral("driver.createBoard"), b).value("board_id").toString());
            QVERIFY(!boardIds.last().isEmpty());
        }

        std::vector<std::unique_ptr<WireClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            auto c = std::make_unique<WireClient>();
            QVERIFY(c->connectTo(service.port()));
            QVERIFY(c->signIn(QStringLiteral("load%1@example.test").arg(i), password));  // once: hashing is slow on purpose
            clients.push_back(std::move(c));
        }
        // Counting starts here, so that nothing counted while connecting and signing in adds to
        // the 200 expected per client.
        for (auto& c : clients)
            c->answered = 0;
        for (int r = 0; r < kRequests; ++r) {
            for (int i = 0; i < kClients; ++i) {
                // Integer division finds the client's own board: client 7 gives 7 / 5 = 1, the
                // board made for accounts 5 to 9.
                const QString boardId = boardIds.at(i / kPerBinder);
                QJsonObject args;
                switch (r % 4) {
                case 0:
                    clients[i]->send(QStringLiteral("user.profile"));
                    break;
                case 1:
                    args.insert("key", QStringLiteral("load"));
                    args.insert("size", 5);
                    clients[i]->send(QStringLiteral("board.search"), args);
                    break;
                case 2:
                    args.insert("board_id", boardId);
                    clients[i]->send(QStringLiteral("board.markRead"), args);
                    break;
                default:
                    // True for r = 3, 43, 83, 123 and 163, so each client writes five comments;
                    // the other 45 rounds of this case send an operation name that must still be
                    // answered.
                    if (r % 40 == 3) {
                        args.insert("board_id", boardId);
                        args.insert("text", QStringLiteral("load %1 %2").arg(i).arg(r));
                        clients[i]->send(QStringLiteral("comment.create"), args);
                    } else {
                        clients[i]->send(QStringLiteral("no.such.op"));
                    }
                }
            }
        }
        auto total = [&] {
            int n = 0;
            for (auto& c : clients)
                n += c->answered;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(total(), kClients * kRequests, 120000);
        // The sum alone could hide one client short by an answer and another with one too many.
        for (auto& c : clients)
            QCOMPARE(c->answered, kRequests);
        // Still serving afterwards.
        QCOMPARE(clients.front()->call(QStringLiteral("user.profile")).value("code").toInt(-1), 0);
        // Five comments from each of 50 clients make 250; a lost or doubled one changes the size.
        QCOMPARE(driver.result(QStringLiteral("driver.comments")).value("comments").toArray().size(), kClients * (kRequests / 40));
    }
};

QTEST_MAIN(tst_ServiceLoad)
#include "tst_ServiceLoad.moc"
