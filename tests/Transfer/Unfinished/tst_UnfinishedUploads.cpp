// An upload under way when the run ends, then the next start: the user hears
// that an upload did not finish only when the service does not hold it. The
// run ends either after the service has stored every byte (its answer never
// heard, the note left on disk) or with the body cut off on the way.
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/PrivateHome.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/SignedInFixture.h"
#include "Support/UploadsFixture.h"
#include "Transfer/PZUnfinishedUploadCheck.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadTask.h"

#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <csignal>

namespace {
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kEmail = QStringLiteral("late@example.test");
const QString kPassword = QStringLiteral("late answer 9");
constexpr qint64 kSize = 3 * 1024 * 1024;
constexpr int kWait = 60000;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return file.write(bytes) == bytes.size();
}
}  // namespace

class tst_UnfinishedUploads : public QObject, protected UploadsFixture {
    Q_OBJECT

    QTemporaryDir m_files;
    PrivateHome m_home;
    QString m_boardId;

    int storedUploads() { return int(uploads().size()); }

    // The next start: a session of its own on the same data folder, which
    // comes back signed in from what the run before kept.
    void restart()
    {
        m_session->cleanup();
        m_session.reset();
        m_session = std::make_unique<RiZevadoRED>(kApp, m_sdkData.path(), &m_rec);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid() && m_home.isValid());
        QVERIFY(startService());
        m_userId = createAccount(kEmail, kPassword, QStringLiteral("La"), QStringLiteral("Te"));
        QVERIFY(!m_userId.isEmpty());
        const QJsonObject board
            = m_driver.result(QStringLiteral("driver.createBoard"), {{"user_id", m_userId}, {"name", "Reports"}});
        m_boardId = board.value("board_id").toString();
        if (m_boardId.isEmpty())
            m_boardId = board.value("board").toObject().value("id").toString();
        QVERIFY(!m_boardId.isEmpty());
        QVERIFY(signIn(kEmail, kPassword, kWait));
    }

    void cleanupTestCase()
    {
        endSession();
    }

    void toldOnlyWhatTheServiceDoesNotHold_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("ended after the last byte") << true;
        QTest::newRow("ended with the body cut off") << false;
    }
    void toldOnlyWhatTheServiceDoesNotHold()
    {
        QFETCH(bool, stored);
        const QString name = stored ? QStringLiteral("stored.pdf") : QStringLiteral("cut.pdf");
        const QString path = m_files.filePath(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray bytes(kSize, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            file.write(bytes);
        }
        const int before = storedUploads();
        // The body goes slowly, so that the note can be read on its way;
        // cut half way, the service keeps nothing of it.
        QJsonObject fault{{"code", 0}, {"pause_ms", 20}};
        if (!stored)
            fault.insert(QStringLiteral("fail_after"), double(kSize / 2));
        QCOMPARE(m_driver.call(QStringLiteral("driver.armUploadFault"), fault).value("code").toInt(-1), 0);

        auto manager = std::make_unique<PZUploadRequestManager>();
        manager->setSession(m_session.get());
        manager->uploadFiles({QUrl::fromLocalFile(path)}, {CUserBoard::fromJson({{"id", m_boardId}, {"name", "Reports"}})});
        QCOMPARE(manager->taskArray().size(), 1);
        auto* task = qobject_cast<PZUploadTask*>(manager->taskArray().first());
        QVERIFY(task);
        const QString note = PZUnfinishedUploads::notePath(task->workFolder());
        // The note as it is while the bytes are on their way.
        QTRY_VERIFY_WITH_TIMEOUT(readAll(note).contains("\"parts\":[{"), kWait);
        const QByteArray onTheWay = readAll(note);

        if (stored) {
            // The service stores every byte; the run ends before it hears so,
            // so its note is still there.
            QTRY_COMPARE_WITH_TIMEOUT(storedUploads(), before + 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(manager->taskArray().isEmpty(), kWait);
            QFile back(note);
            QVERIFY(back.open(QIODevice::WriteOnly));
            back.write(onTheWay);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(task->isFailed(), kWait);
            QCOMPARE(storedUploads(), before);
        }
        manager.reset();
        QVERIFY(QFileInfo::exists(note));

        restart();
        const QList<PZUnfinishedUploads::Upload> left = PZUnfinishedUploads::takeLeftovers(m_session->getResourceTempFolder());
        QCOMPARE(left.size(), 1);
        std::optional<QList<PZUnfinishedUploads::Upload>> unfinished;
        PZUnfinishedUploadCheck check(m_session.get(), left, [&](const QList<PZUnfinishedUploads::Upload>& l) { unfinished = l; });
        QTRY_VERIFY_WITH_TIMEOUT(unfinished.has_value(), kWait);
        QCOMPARE(m_session->userState(), 2);
        if (stored)
            QCOMPARE(PZUnfinishedUploads::noticeText(*unfinished), QString());
        else
            QCOMPARE(PZUnfinishedUploads::noticeText(*unfinished),
                     QStringLiteral("The upload of \u201C%1\u201D to \u201CReports\u201D did not finish. "
                                    "Choose Upload File... in the menu to send it again.")
                         .arg(name));
    }

    // The same with the run really killed: the application's upload path in a
    // process of its own, ended by SIGKILL. Either the service has stored
    // every byte (its answer held back, so the run never hears it); or the
    // last byte is in the socket while the service still reads, and the next
    // start asks at once; or the body is cut off, far from its end.
    void aKilledRunIsToldOnlyWhatTheServiceLacks_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("held");
        // Far less than the socket's buffers take, read in 8 s; far more, read in 20 s.
        QTest::newRow("killed after the last byte was stored") << "stored" << kSize << 0 << true;
        QTest::newRow("killed with the last byte in the socket") << "written" << qint64(512 * 1024) << 1000 << true;
        QTest::newRow("killed with the body on its way") << "sending" << qint64(64 * 1024 * 1024) << 20 << false;
    }
    void aKilledRunIsToldOnlyWhatTheServiceLacks()
    {
        QFETCH(QString, when);
        QFETCH(qint64, size);
        QFETCH(int, pauseMs);
        QFETCH(bool, held);
        const QString name = QStringLiteral("killed %1.pdf").arg(when);
        const QString path = m_files.filePath(name);
        QVERIFY(writeRandomFile(path, size));
        QTemporaryDir data;
        QVERIFY(data.isValid());
        // Counted from no body under way.
        QTRY_COMPARE_WITH_TIMEOUT(activeUploads(), 0, kWait);
        const int before = storedUploads();
        // The service reads slowly (a pause after each 64 KiB) or holds back its answer.
        const QJsonObject fault = when == QLatin1String("stored") ? QJsonObject{{"hold_answer", true}}
                                                                  : QJsonObject{{"pause_ms", pauseMs}};
        QCOMPARE(m_driver.call(QStringLiteral("driver.armUploadFault"), fault).value("code").toInt(-1), 0);

        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QStringLiteral(UPLOAD_RUN_PATH), {data.path(), kEmail, kPassword, path, m_boardId, QStringLiteral("Reports")});
        QVERIFY2(run.waitForStarted(kWait), qPrintable(run.errorString()));
        QByteArray said;
        if (when == QLatin1String("stored"))
            QTRY_COMPARE_WITH_TIMEOUT(storedUploads(), before + 1, kWait);
        else if (when == QLatin1String("written"))
            QTRY_VERIFY_WITH_TIMEOUT((said += run.readAllStandardOutput()).contains("every byte is sent"), kWait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(activeUploads(), 1, kWait);
        QCOMPARE(run.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(run.processId()), SIGKILL), 0);
        QVERIFY(run.waitForFinished(kWait));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QVERIFY((said += run.readAllStandardOutput()).contains("sending"));
        if (when == QLatin1String("written"))
            QCOMPARE(activeUploads(), 1);

        // The next start on the same data folder, at once.
        SdkRecorder recorder;
        RiZevadoRED session(kApp, data.path(), &recorder);
        const QList<PZUnfinishedUploads::Upload> left = PZUnfinishedUploads::takeLeftovers(session.getResourceTempFolder());
        QCOMPARE(left.size(), 1);
        std::optional<QList<PZUnfinishedUploads::Upload>> unfinished;
        PZUnfinishedUploadCheck check(&session, left, [&](const QList<PZUnfinishedUploads::Upload>& l) { unfinished = l; });
        QTRY_VERIFY_WITH_TIMEOUT(unfinished.has_value(), kWait);
        QCOMPARE(session.userState(), 2);
        if (held)
            QCOMPARE(PZUnfinishedUploads::noticeText(*unfinished), QString());
        else
            QCOMPARE(PZUnfinishedUploads::noticeText(*unfinished),
                     QStringLiteral("The upload of \u201C%1\u201D to \u201CReports\u201D did not finish. "
                                    "Choose Upload File... in the menu to send it again.")
                         .arg(name));
        // What the service holds is what the user was told.
        QTRY_COMPARE_WITH_TIMEOUT(activeUploads(), 0, kWait);
        QCOMPARE(storedUploads(), before + (held ? 1 : 0));
        session.cleanup();
    }

    void withoutASessionEveryUploadIsTold()
    {
        PZUnfinishedUploads::Upload upload{PZUnfinishedUploads::Kind::Files, {QStringLiteral("a.txt")}, {QStringLiteral("Plans")}, {{m_boardId, QStringLiteral("a.txt"), 4}}, 1};
        std::optional<QList<PZUnfinishedUploads::Upload>> unfinished;
        PZUnfinishedUploadCheck check(nullptr, {upload}, [&](const QList<PZUnfinishedUploads::Upload>& l) { unfinished = l; });
        QTRY_VERIFY(unfinished.has_value());
        QCOMPARE(unfinished->size(), 1);
    }
};

QTEST_MAIN(tst_UnfinishedUploads)
#include "tst_UnfinishedUploads.moc"
