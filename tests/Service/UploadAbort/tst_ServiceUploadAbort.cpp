// Uploads the client gives up on half-way, against ravelo-service as a
// process: however the connection goes (closed, reset, while the service is
// pacing the body or busy elsewhere), the service lets go of the upload and
// keeps answering everyone else.
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QJsonArray>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>

#include <memory>

namespace {
// Used both when the driver creates the account and when m_client signs in; the two must match or
// initTestCase fails.
const QString kPassword = QStringLiteral("abort pass 3");
constexpr qint64 kKiB = 1024;

// Both endings go through QTcpSocket::abort(); Reset calls resetOnClose() first, so the same close
// sends an RST.
enum class Ending { Close,
                    Reset };
}
// Lets Ending travel through a QVariant, which addColumn<Ending> and QFETCH need. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Ending)

class tst_ServiceUploadAbort : public QObject {
    Q_OBJECT

private:
    // Declared before m_service, so it is destroyed after it: the directory outlives the object of
    // the process working in it.
    QTemporaryDir m_data;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    WireClient m_client;
    // Connected but never signed in. It only carries the failing login that keeps the service
    // busy, so m_client has no unanswered request of its own.
    WireClient m_busy;
    QString m_board;

    // Takes a ticket for an upload of `size` bytes; the path to post it to.
    QString beginUpload(qint64 size)
    {
        // The size given here is the size the later POST announces in its head. When the call
        // fails, the chain of missing values ends in an empty string, which is why callers check
        // for a leading slash.
        QJsonObject args;
        args.insert(QStringLiteral("board_id"), m_board);
        args.insert(QStringLiteral("kind"), QStringLiteral("document"));
        args.insert(QStringLiteral("name"), QStringLiteral("half.bin"));
        args.insert(QStringLiteral("size"), double(size));
        return m_client.call(QStringLiteral("upload.begin"), args).value(QStringLiteral("result")).toObject().value(QStringLiteral("path")).toString();
    }
    bool armPause(int ms)
    {
        // Callers arm the pause before they connect, and again in each round, so that it is in
        // place when the body starts to arrive.
        QJsonObject args;
        args.insert(QStringLiteral("code"), 0);
        args.insert(QStringLiteral("pause_ms"), ms);
        return m_driver.call(QStringLiteral("driver.armUploadFault"), args).value(QStringLiteral("code")).toInt(-1) == 0;
    }
    QJsonObject uploads() { return m_driver.result(QStringLiteral("driver.uploads")); }
    // A missing count reads as -1, so a lost answer is never taken for zero uploads.
    int active() { return uploads().value(QStringLiteral("active")).toInt(-1); }
    bool idle()
    {
        // Polls through the driver's connection, so it can succeed only if the service lets go of
        // the upload and also keeps answering. Both counters must reach 0; an absent one reads as
        // -1 and keeps the wait going until the 20 seconds are over.
        return QTest::qWaitFor([this] {
            const QJsonObject u = uploads();
            return u.value(QStringLiteral("active")).toInt(-1) == 0 && u.value(QStringLiteral("incoming")).toInt(-1) == 0;
        },
                               20000);
    }
    static QByteArray head(const QString& path, qint64 length)
    {
        // The length is the whole announced size, whatever is sent afterwards. With 4096 KiB
        // announced (4194304 bytes) and 96 KiB sent (98304), the request stays incomplete and the
        // service goes on waiting for the rest.
        return "POST " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                                           "Content-Length: "
            + QByteArray::number(length) + "\r\n\r\n";
    }
    // An RST instead of a FIN: the kernel drops what was not read yet.
    static void resetOnClose(QTcpSocket& socket)
    {
        // Lingering switched on with a time of 0 seconds makes the close discard unsent data and
        // send the RST. It must be set while the descriptor is still open, so before abort().
        const linger hard{1, 0};
        ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

private slots:
    void initTestCase()
    {
        // The service inherits it: files it makes without saying whom for are readable by all.
        ::umask(022);
        QVERIFY(m_data.isValid());
        // Comes after the umask call because a process takes its umask when it starts; changing it
        // here later would not reach the service.
        m_service = std::make_unique<ServiceProcess>(m_data.path());
        QVERIFY(m_service->start());
        QVERIFY(m_driver.connectTo(m_service->port()));
        QJsonObject account;
        account.insert(QStringLiteral("email"), QStringLiteral("halfway@example.test"));
        account.insert(QStringLiteral("password"), kPassword);
        const QString userId = m_driver.result(QStringLiteral("driver.createAccount"), account).value(QStringLiteral("user_id")).toString();
        QVERIFY(!userId.isEmpty());
        QJsonObject board;
        board.insert(QStringLiteral("user_id"), userId);
        board.insert(QStringLiteral("name"), QStringLiteral("Halfway"));
        m_board = m_driver.result(QStringLiteral("driver.createBoard"), board).value(QStringLiteral("board_id")).toString();
        QVERIFY(!m_board.isEmpty());
        QVERIFY(m_client.connectTo(m_service->port()));
        QVERIFY(m_client.signIn(QStringLiteral("halfway@example.test"), kPassword));
        QVERIFY(m_busy.connectTo(m_service->port()));
    }

    void abandonedUploadsLeaveTheServiceAnswering_data()
    {
        // Body bytes written after the head, out of the 4096 KiB that the head announces. A
        // pauseMs of 0 means no pause is armed.
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<bool>("busyService");
        QTest::newRow("closed after the head") << qint64(0) << 0 << Ending::Close << false;
        QTest::newRow("closed mid-body") << 96 * kKiB << 0 << Ending::Close << false;
        QTest::newRow("reset mid-body") << 96 * kKiB << 0 << Ending::Reset << false;
        QTest::newRow("closed while paced") << 160 * kKiB << 20 << Ending::Close << false;
        QTest::newRow("reset while paced") << 160 * kKiB << 20 << Ending::Reset << false;
        // The service is busy hashing a password when the connection goes and
        // its pacing timer comes due at the same time.
        QTest::newRow("closed while paced and busy") << 160 * kKiB << 20 << Ending::Close << true;
        QTest::newRow("reset while paced and busy") << 160 * kKiB << 20 << Ending::Reset << true;
        // 2048 KiB is nearly thirteen times what the other paced rows send, and still half of what
        // was announced.
        QTest::newRow("closed with more sent than read") << 2048 * kKiB << 20 << Ending::Close << true;
    }
    void abandonedUploadsLeaveTheServiceAnswering()
    {
        // Each row repeats the abandoned upload twelve times against the same process. A round
        // passes on only once idle() holds, so an upload left behind in one round fails there and
        // cannot blur the count of the next.
        QFETCH(qint64, sent);
        QFETCH(int, pauseMs);
        QFETCH(Ending, ending);
        QFETCH(bool, busyService);
        constexpr qint64 kSize = 4096 * kKiB;
        constexpr int kRounds = 12;
        // Compared again at the end rather than with zero, so uploads already stored do not
        // matter.
        const qsizetype stored = uploads().value(QStringLiteral("uploads")).toArray().size();
        for (int round = 0; round < kRounds; ++round) {
            const QString path = beginUpload(kSize);
            QVERIFY(path.startsWith(QLatin1Char('/')));
            if (pauseMs > 0)
                QVERIFY(armPause(pauseMs));
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_service->port());
            QVERIFY(socket.waitForConnected(5000));
            socket.write(head(path, kSize) + QByteArray(sent, 'h'));
            // abort() throws away what Qt still buffers, so the loop first hands every byte to the
            // kernel. Otherwise a row could send less than it says.
            while (socket.bytesToWrite() > 0)
                QVERIFY(socket.waitForBytesWritten(5000));
            // The service has the upload under way before the client leaves.
            QVERIFY(QTest::qWaitFor([this] { return active() == 1; }, 10000));
            // The pause makes the pacing timer fall due while the service's thread is hashing, and
            // the client leaves in the same stretch.
            if (busyService) {
                // A sign-in hashes its password on the service's only thread;
                // the client leaves while that runs.
                m_busy.send(QStringLiteral("session.login"),
                            QJsonObject{{QStringLiteral("email"), QStringLiteral("nobody@example.test")},
                                        {QStringLiteral("password"), QStringLiteral("wrong")}});
                // A short wait that keeps this side's event loop running, so the login can go out
                // and the service can start on it before the socket closes.
                QTest::qWait(5);
            }
            if (ending == Ending::Reset)
                resetOnClose(socket);
            // Closes at once in both cases. With Close the socket keeps its default linger
            // setting; with Reset the option set just above takes effect here.
            socket.abort();
            QVERIFY2(idle(), qPrintable(QStringLiteral("the service let go of nothing or stopped answering (round %1)").arg(round)));
        }
        // Nothing of the abandoned uploads is kept, and the service still
        // answers the driver and a signed-in client.
        QCOMPARE(uploads().value(QStringLiteral("uploads")).toArray().size(), stored);
        // A fresh ticket on the connection that was signed in before all rounds shows that its
        // session survived them.
        QCOMPARE(m_client.call(QStringLiteral("upload.begin"),
                               QJsonObject{{QStringLiteral("board_id"), m_board},
                                           {QStringLiteral("kind"), QStringLiteral("document")},
                                           {QStringLiteral("name"), QStringLiteral("x.bin")},
                                           {QStringLiteral("size"), 1.0}})
                     .value(QStringLiteral("code"))
                     .toInt(-1),
                 0);
    }

    // The body of an upload is nobody else's business while it arrives: its
    // temporary file is private from the moment it exists, whatever the umask.
    void bytesUnderWayAreTheServicesAlone()
    {
        // Far more than the 160 KiB sent below, so the upload cannot finish and its temporary file
        // stays in place while it is examined.
        constexpr qint64 kSize = 4096 * kKiB;
        const QString path = beginUpload(kSize);
        QVERIFY(path.startsWith(QLatin1Char('/')));
        QVERIFY(armPause(20));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_service->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(head(path, kSize) + QByteArray(160 * kKiB, 'p'));
        while (socket.bytesToWrite() > 0)
            QVERIFY(socket.waitForBytesWritten(5000));
        // Looked up on disk inside the directory the service was started with, not asked from the
        // service.
        const QDir incoming(m_data.filePath(QStringLiteral("content/incoming")));
        QStringList files;
        // Waits for exactly one file, which also makes files.first() valid below. Hidden names are
        // listed too, since entryList() leaves them out by default.
        QVERIFY(QTest::qWaitFor([&] {
            files = incoming.entryList(QDir::Files | QDir::Hidden);
            return active() == 1 && files.size() == 1;
        },
                                10000));
        // The struct keyword is needed because the function stat hides the type of the same name.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(incoming.filePath(files.first())).constData(), &info), 0);
        // The mask drops the file type and keeps the permission and special bits: 0100600 becomes
        // 600. A file created with mode 0666 under the umask of 022 would show 644 and fail.
        QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("600"));
        socket.abort();
        QVERIFY(idle());
    }

    void aWholeUploadStillLandsAfterwards()
    {
        // The one upload here that sends all it announces, 307200 bytes. Qt Test runs the slots in
        // the order they are declared, so it comes after the abandoned ones.
        const QByteArray body(300 * kKiB, 'w');
        const QString path = beginUpload(body.size());
        QVERIFY(path.startsWith(QLatin1Char('/')));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_service->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(head(path, body.size()) + body);
        QByteArray answer;
        // Needs the end of the headers and also a closed connection, so it relies on the service
        // closing after its answer. The bytes are gathered over several passes because the answer
        // may come in pieces.
        QVERIFY(QTest::qWaitFor([&] {
            socket.waitForReadyRead(50);
            answer += socket.readAll();
            return answer.contains("\r\n\r\n") && socket.state() != QAbstractSocket::ConnectedState;
        },
                                20000));
        QVERIFY2(answer.startsWith("HTTP/1.1 201"), answer.left(80).constData());
        QVERIFY(idle());
        // Takes the last entry of the list as the upload just finished and tells it by its size.
        QCOMPARE(uploads().value(QStringLiteral("uploads")).toArray().last().toObject().value(QStringLiteral("size")).toInt(),
                 int(body.size()));
    }
};

// A core application is enough here, since nothing in the test needs Qt Gui.
QTEST_GUILESS_MAIN(tst_ServiceUploadAbort)
#include "tst_ServiceUploadAbort.moc"
