// The program's one list of transfers with the web host's downloads in it:
// an upload of the program and a download the web host runs (this test's own
// program started as a scripted host) stand as two windows of one stack that
// do not overlap and count as one list for quitting; the download's Cancel
// reaches the host, the stack closes its gap, and a host that dies takes its
// download's window with it.
#include "Platform/NotificationCenter.h"
#include "SDK/CUserBoard.h"
#include "Transfer/PZBaseTask.h"
#include "Transfer/PZProgressWindowPresenter.h"
#include "Transfer/PZUploadProgressWindowController.h"
#include "Transfer/PZUploadRequestManager.h"
#include "WebHost/PZWebHostChannel.h"
#include "WebHost/PZWebHostClient.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <unistd.h>

using namespace PZWebHostProtocol;

namespace {

const QString kDownload = QStringLiteral("slow.bin");

// Sends what no upload answers: it runs until cancelled.
class SilentChannel : public PZUploadChannel {
public:
    void createBoardPageImage(const QString&, const CUserBoardPtr&, const QString&, quint32, quint32, const QString&,
                              const QString&, const QString&) override
    {
    }
    void createBoardPageVideo(const QString&, const CUserBoardPtr&, const QString&, quint32, quint32, const QString&,
                              const QString&, quint64, const QString&) override
    {
    }
    void uploadDocument(const QString&, const QString&, const QString&) override {}
    void cleanup() override {}
};

// The scripted host: a download under way once a window is asked for; it ends
// when the program cancels it, and the host dies when asked to start a meet.
int runScriptedHost()
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PZWebHostChannel channel(PZWebHostClient::kHostDescriptor);
    auto send = [&channel](const ToProgram& message) { channel.send(encode(message)); };
    QObject::connect(&channel, &PZWebHostChannel::closed, &app, [] { ::_exit(4); });
    QObject::connect(&channel, &PZWebHostChannel::messageReceived, &app, [&](const QByteArray& body) {
        const std::optional<ToHost> m = decodeToHost(body);
        if (!m)
            ::_exit(6);
        if (std::holds_alternative<Ping>(*m)) {
            send(Pong{});
        } else if (std::holds_alternative<OpenTimeline>(*m)) {
            send(State{true, false});
            send(DownloadState{7, kDownload, 0.25, false, false, QString()});
            send(Downloads{1, {kDownload}});
        } else if (const auto* cancel = std::get_if<DownloadCancel>(&*m)) {
            send(DownloadEnded{cancel->id, QString()});
            send(Downloads{0, {}});
        } else if (std::holds_alternative<StartMeet>(*m)) {
            channel.flush(5000);
            ::_exit(3);
        } else if (std::holds_alternative<Quit>(*m)) {
            app.quit();
        }
    });
    return app.exec();
}

CUserBoardPtr board()
{
    return CUserBoard::fromJson(QJsonObject{{"id", "B1"}, {"name", "Design review"}});
}

}  // namespace

class tst_WebHostTransfers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void anUploadAndAWebDownloadStackAsOne();
    void aHostThatDiesTakesItsDownloadsWindow();

private:
    // The program's transfer manager, showing its tasks in progress windows.
    PZBaseTask* downloadTask() const;
    PZBaseTask* uploadTask() const;
    QRect frameOf(const PZBaseTask* task) const;

    QTemporaryDir m_files;
    std::unique_ptr<PZProgressWindowPresenter> m_presenter;
    std::unique_ptr<PZUploadRequestManager> m_manager;
    std::unique_ptr<NotificationCenter> m_center;
    std::unique_ptr<PZWebHostClient> m_client;
};

void tst_WebHostTransfers::init()
{
    m_presenter = std::make_unique<PZProgressWindowPresenter>();
    m_manager = std::make_unique<PZUploadRequestManager>(m_presenter.get());
    m_manager->setUploadChannelFactory([](BoardDocumentUploadModelDelegate*) { return std::make_unique<SilentChannel>(); });
    m_center = std::make_unique<NotificationCenter>();
    m_client = std::make_unique<PZWebHostClient>(QCoreApplication::applicationFilePath(), m_center.get(), std::function<QString()>());
    // As the hub hands the web client's downloads to its one manager.
    m_client->setDownloadHandler([this](PZDownloadTask* task) { m_manager->addDownloadTask(task); });
}

void tst_WebHostTransfers::cleanup()
{
    m_client.reset();
    m_manager.reset();
    m_presenter.reset();
}

PZBaseTask* tst_WebHostTransfers::downloadTask() const
{
    for (PZBaseTask* task : m_manager->taskArray())
        if (task->title() == kDownload)
            return task;
    return nullptr;
}

PZBaseTask* tst_WebHostTransfers::uploadTask() const
{
    for (PZBaseTask* task : m_manager->taskArray())
        if (task->title() != kDownload)
            return task;
    return nullptr;
}

QRect tst_WebHostTransfers::frameOf(const PZBaseTask* task) const
{
    PZUploadProgressWindowController* window = m_presenter->windowFor(task);
    return window && window->window() ? window->window()->frameGeometry() : QRect();
}

void tst_WebHostTransfers::anUploadAndAWebDownloadStackAsOne()
{
    const QString file = m_files.filePath("notes.txt");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("the notes");
    out.close();
    m_manager->uploadFiles({QUrl::fromLocalFile(file)}, {board()});
    QTRY_VERIFY(uploadTask() && frameOf(uploadTask()).isValid());

    // The host's download takes the next place in the same stack.
    m_client->openTimeline();
    QTRY_VERIFY_WITH_TIMEOUT(downloadTask(), 20000);
    QCOMPARE(m_manager->taskArray().size(), 2);
    QTRY_VERIFY(frameOf(downloadTask()).isValid());
    QTRY_VERIFY(m_presenter->windowFor(downloadTask())->window()->isVisible());
    QTest::qWait(600);
    const QRect upload = frameOf(uploadTask());
    const QRect download = frameOf(downloadTask());
    QVERIFY2(!upload.intersects(download), qPrintable(QStringLiteral("the windows overlap: upload %1,%2 %3x%4, download %5,%6 %7x%8").arg(upload.x()).arg(upload.y()).arg(upload.width()).arg(upload.height()).arg(download.x()).arg(download.y()).arg(download.width()).arg(download.height())));
    QCOMPARE(download.x(), upload.x());
    QVERIFY(download.top() > upload.bottom());
    QTRY_COMPARE(downloadTask()->progress(), 0.25);

    // Quitting asks about both: with the upload gone the download still counts.
    QVERIFY(m_manager->isRunning());
    uploadTask()->cancel();
    QTRY_COMPARE(m_manager->taskArray().size(), 1);
    QVERIFY(m_manager->isRunning());
    // The stack closes its gap: the download moves up into the upload's place.
    QTRY_COMPARE_WITH_TIMEOUT(frameOf(downloadTask()).topLeft(), upload.topLeft(), 10000);

    // Its Cancel reaches the host, whose answer ends it here.
    QSignalSpy removed(m_manager.get(), &PZUploadRequestManager::taskRemoved);
    downloadTask()->cancel();
    QTRY_VERIFY(m_manager->taskArray().isEmpty());
    QVERIFY(!m_manager->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(m_client->runningDownloads(), 0, 10000);
}

void tst_WebHostTransfers::aHostThatDiesTakesItsDownloadsWindow()
{
    QSignalSpy ended(m_client.get(), &PZWebHostClient::hostEnded);
    m_client->openTimeline();
    QTRY_VERIFY_WITH_TIMEOUT(downloadTask(), 20000);
    QVERIFY(m_manager->isRunning());
    m_client->startMeet();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QTRY_VERIFY(m_manager->taskArray().isEmpty());
    QVERIFY(!m_manager->isRunning());
}

int main(int argc, char** argv)
{
    if (argc == 2 && PZWebHostClient::hostArguments() == QStringList{QString::fromLocal8Bit(argv[1])})
        return runScriptedHost();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    QApplication app(argc, argv);
    tst_WebHostTransfers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebHostTransfers.moc"
