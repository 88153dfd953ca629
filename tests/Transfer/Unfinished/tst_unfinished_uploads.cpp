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
#include "Transfer/PZUnfinishedUploadCheck.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Transfer/PZUploadTask.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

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
}  // namespace

class tst_UnfinishedUploads : public QObject, protected SignedInFixture {
    Q_OBJECT

    QTemporaryDir m_files;
    PrivateHome m_home;
    QString m_boardId;

    int storedUploads()
    {
        return int(m_driver.result(QStringLiteral("driver.uploads")).value(QStringLiteral("uploads")).toArray().size());
    }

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
        // The body is cut half way: the service keeps nothing of it.
        if (!stored)
            QCOMPARE(m_driver.call(QStringLiteral("driver.armUploadFault"), {{"fail_after", double(kSize / 2)}, {"code", 0}})
                         .value("code")
                         .toInt(-1),
                     0);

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
#include "tst_unfinished_uploads.moc"
