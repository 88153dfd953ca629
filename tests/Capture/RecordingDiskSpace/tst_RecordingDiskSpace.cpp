// The shell's recorder on a disk that has no room: a start is refused with the
// reason, and a disk that runs low during a recording stops it with what was
// recorded, offered in the save window. The disk is the real one; the room
// the recorder keeps is raised above what it has.
#include "Agent/PZAgentInformation.h"
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Capture/Record/PZRecordScreenControllerExDelegate.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Capture/Record/PZRecordingSessionFactory.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/UserDefaults.h"
#include "SDK/RiZevadoRED.h"
#include "Support/AlertAnswerer.h"
#include "Support/PrivateHome.h"
#include "Support/SdkRecorder.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/SineMicrophone.h"
#include "Support/Recording/TwoScreenDisplay.h"
#include "Transfer/PZUploadFileWindowController.h"

#include "MovieProbe.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using State = PZRecordScreenControllerEx::State;
// The longest a single wait may take, in milliseconds; the QTRY macros poll and go on as soon as
// their condition holds.
constexpr int kWait = 30000;

// More than the disk of `folder` has: to the recorder, the disk is full.
qint64 moreThanFree(const QString& folder)
{
    // One TiB above the present free space, so space freed by other programs in the meantime does
    // not lift the disk over the limit. The LL suffix keeps the product in 64 bits, as 1024 to the
    // fourth power does not fit in 32.
    return QStorageInfo(folder).bytesAvailable() + 1024LL * 1024 * 1024 * 1024;
}

// Counts the recorder's reports to its delegate; init() sets the count back to zero for each test.
class Shell : public PZRecordScreenControllerExDelegate {
public:
    int reports = 0;
    void recordScreenControllerDidCliped(PZRecordScreenControllerEx*) override { ++reports; }
};

}  // namespace

// Both tests drive a real recorder and differ in when the session's minimum free space is raised:
// before the start, through the session factory, or on the session already recording. The SDK, the
// microphone and the agent information are shared by the tests; the recorder is made anew by
// init() and dropped by cleanup().
class tst_RecordingDiskSpace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aStartOnAFullDiskIsRefusedWithTheReason();
    void aDiskRunningLowStopsTheRecordingWithWhatItHas();

private:
    void startRecord();
    QStringList movies() const
    {
        return QDir(m_sdk->getResourceTempFolder()).entryList({QStringLiteral("*.mov")}, QDir::Files);
    }

    QTemporaryDir m_dir;
    SineMicrophone m_sound;
    // Declared before m_sdk, which is given its raw pointer, so it is destroyed after it.
    std::unique_ptr<SdkRecorder> m_sdkDelegate;
    std::unique_ptr<RiZevadoRED> m_sdk;
    PZAgentInformation m_agent{UserDefaults::standardUserDefaults()};
    Shell m_shell;
    // Declared last and so destroyed first: it is given raw pointers to m_shell, m_sdk and
    // m_agent.
    std::unique_ptr<PZRecordScreenControllerEx> m_recorder;
};

void tst_RecordingDiskSpace::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // A skip here skips the tests of the whole class, as the recordings need the sound server.
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("pulseaudio is not installed");
    QVERIFY(m_sound.start(kWait));
    // The SDK only names the folder of the movies here; it signs nobody in.
    m_sdkDelegate = std::make_unique<SdkRecorder>();
    m_sdk = std::make_unique<RiZevadoRED>(QStringLiteral("ravelo-test"), m_dir.filePath(QStringLiteral("sdk")),
                                          m_sdkDelegate.get());
    // The folder has to exist before a test asks QStorageInfo for its volume.
    QVERIFY(QDir().mkpath(m_sdk->getResourceTempFolder()));
}

void tst_RecordingDiskSpace::cleanupTestCase()
{
    // The recorder goes before the SDK it points to. m_sdk is still null when initTestCase() ended
    // early, by a skip or a failed check.
    m_recorder.reset();
    if (m_sdk)
        m_sdk->cleanup();
    m_sdk.reset();
}

void tst_RecordingDiskSpace::init()
{
    m_agent.setUserCap(200ULL * 1024 * 1024);
    m_shell.reports = 0;
    m_recorder = std::make_unique<PZRecordScreenControllerEx>(&m_shell, m_sdk.get(), &m_agent);
}

void tst_RecordingDiskSpace::cleanup()
{
    // An empty maker takes back the one a test installed. It is done here because a failed check
    // leaves the test function at once, while cleanup() still runs.
    PZRecordingSessionFactory::setMakerForTesting({});
    m_recorder.reset();
    // Alerts and save windows a test left open would lie over the next one. The save window is
    // matched by its class name, so its type need not be known here.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && (qobject_cast<PZAlertBlocks*>(window) || window->inherits("PZUploadFileWindow")))
            window->close();
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // Movies are removed after each test, so the check for an empty folder does not depend on the
    // order of the tests.
    for (const QString& movie : movies())
        QFile::remove(QDir(m_sdk->getResourceTempFolder()).filePath(movie));
    RecorderDesk::xdotool({"mousemove", "5", "5"});
}

void tst_RecordingDiskSpace::startRecord()
{
    m_recorder->recordScreen(QGuiApplication::primaryScreen());
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Selecting, kWait);
    PZRecordToolbarViewController* start = m_recorder->toolbarViewController();
    QVERIFY(start);
    // The click goes to a place on the screen, not to the widget, so the toolbar's window must be
    // showing first.
    QVERIFY(QTest::qWaitForWindowExposed(start->window()));
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(start->startNoteButton())));
}

void tst_RecordingDiskSpace::aStartOnAFullDiskIsRefusedWithTheReason()
{
    const QString folder = m_sdk->getResourceTempFolder();
    // Installed before the start, so the session the recorder gets already asks for more room than
    // there is. The folder is captured by value because the maker stays installed until cleanup(),
    // after this function has returned.
    PZRecordingSessionFactory::setMakerForTesting([folder] {
        auto session = std::make_unique<PZCaptureScreenSession>();
        session->setMinimumFreeSpace(moreThanFree(folder));
        return session;
    });
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    startRecord();
    QTRY_COMPARE_WITH_TIMEOUT(alert.message, PZRecordingHandOff::diskFullMessage(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    // Nothing was written, nothing is offered, the screen is given back.
    QCOMPARE(movies(), QStringList());
    QVERIFY(!m_recorder->uploadFileWindowController());
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
}

void tst_RecordingDiskSpace::aDiskRunningLowStopsTheRecordingWithWhatItHas()
{
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    startRecord();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    // The path and the session are read while the recording runs; the path is compared after the
    // stop with what the save window offers.
    const QString movie = m_recorder->recordFileName();
    PZCaptureScreenSession* session = m_recorder->captureSession();
    QVERIFY(session);
    // Recording for 1.5 s first leaves half a second of slack for the check below that the video
    // is at least 1.0 s long.
    QTRY_VERIFY_WITH_TIMEOUT(session->countRecordedDuration() >= 1.5, kWait);
    // The disk runs low while the movie is written.
    session->setMinimumFreeSpace(moreThanFree(m_sdk->getResourceTempFolder()));
    QTRY_COMPARE_WITH_TIMEOUT(alert.message, PZRecordingHandOff::diskFullStoppedMessage(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // What was recorded is a whole movie, offered to be saved.
    PZUploadFileWindowController* save = m_recorder->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadvideoFile(), movie);
    // Reading the file back with both its tracks shows that the stop finished the movie and did
    // not just cut it off.
    const MovieProbe probe = MovieProbe::read(movie);
    QVERIFY(probe.opened && probe.video.present && probe.audio.present);
    QVERIFY2(probe.video.end >= 1.0, qPrintable(QString::number(probe.video.end)));
    QCOMPARE(m_shell.reports, 1);
}

int main(int argc, char** argv)
{
    // Declared first, so the folder outlives the display, the application and the test.
    QTemporaryDir home;
    usePrivateHome(home.path());
    // Nothing here talks to a service.
    qputenv("RAVELO_SERVICE_URL", "http://127.0.0.1:9");
    SineMicrophone::useFolder(home.filePath(QStringLiteral("pulse")));
    // The display has to run before QApplication is made, which connects to it in its constructor.
    TwoScreenDisplay display;
    if (!display.start())
        return 1;
    int result = 0;
    {
        // The inner scope destroys the test and then the application while the display still runs.
        QApplication app(argc, argv);
        tst_RecordingDiskSpace test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_RecordingDiskSpace.moc"
