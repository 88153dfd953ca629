// The screen recorder as the user meets it: the shell signed in to the service
// (a process), an X server of its own with two screens and a private sound
// server whose microphone is a 440 Hz sine. The hot key, "Start Record", the
// countdown, the toolbar, pause and resume, the movie in the save-to-binder
// window and in the service; the size limit; no microphone; cancel; sign-out
// and quit during a recording.
#include <QFileDialog>

#include "Agent/PZAgentInformation.h"
#include "App/PZAppDelegate.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZChatInputView.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/ScreenCapture.h"
#include "Platform/UserDefaults.h"
#include "Platform/Popover.h"
#include "Popup/HUStatusItemPopup.h"
#include "SDK/CUserBoard.h"
#include "Platform/PosixSignalWatcher.h"
#include "Support/AlertAnswerer.h"
#include "Support/LocalServiceStart.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/PrivateHome.h"
#include "Support/EarlierSession.h"
#include "Support/EndsWithTest.h"
#include "Support/ServiceProcess.h"
#include "Support/ShellEntries.h"
#include "Support/Recording/NoiseWindow.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/SineMicrophone.h"
#include "Support/Recording/TwoScreenDisplay.h"
#include "Support/TestAccount.h"
#include "Transfer/PZTopicSelectionTableView.h"
#include "Transfer/PZTopicSelectionViewController.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadFileWindowController.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Modules/PZWebClientLoader.h"
#include "Modules/PZWebClient.h"
#include "Modules/PZWebEngineGraphics.h"

#include "MovieProbe.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using State = PZRecordScreenControllerEx::State;

constexpr int kWait = 30000;
// The most a case run in a process of its own may take.
constexpr int kRowMs = 180000;
// Names the row a run of this program was started for.
constexpr char kLostMicrophoneRow[] = "RAVELO_LOST_MICROPHONE_ROW";

// The sound library's own word that a stream of ours failed, seen on any thread.
std::atomic<int> streamErrors{0};
QtMessageHandler otherMessages = nullptr;
// Pressed from the session's audio queue as it tells the microphone's failure, just before it
// queues the stop that ends the recording by itself.
QPointer<QPushButton> pressAtFailure;

void countStreamErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Stream error")))
        ++streamErrors;
    if (message.contains(QLatin1String("The microphone failed")))
        if (QPushButton* button = pressAtFailure.data())
            QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    if (otherMessages)
        otherMessages(type, context, message);
}

const QString kPassword = QStringLiteral("record pass 7");
const QSize kMainScreen(1280, 800);
// 800 by 450 centred on the main screen.
const QRect kCentred(240, 175, 800, 450);
// A limit a movie of a picture that changes all the time (NoiseWindow) meets within seconds.
constexpr qint64 kBusyCap = 400 * 1024;
// A window of ours in the selection's top left quarter while it records.
const QRect kMarker(kCentred.x() + 40, kCentred.y() + 40, 120, 100);
const QColor kMarkerColour(255, 0, 255);

bool nearColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 60 && qAbs(a.green() - b.green()) < 60 && qAbs(a.blue() - b.blue()) < 60;
}

class Marker : public QWidget {
public:
    Marker()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
    {
        setGeometry(kMarker);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), kMarkerColour);
    }
};

// A window of one colour, which the test changes.
class Tile : public QWidget {
public:
    explicit Tile(const QRect& frame)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(frame);
    }
    QColor colour = Qt::blue;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// A window under the shades that counts the clicks it gets.
class ClickCounter : public QWidget {
public:
    ClickCounter()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(20, 20, 120, 80);
    }
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// Counts the save-to-binder windows that are ever shown.
class SaveWindowsShown : public QObject {
public:
    SaveWindowsShown() { qApp->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("PZUploadFileWindow"))
            ++shown;
        return false;
    }
};

// The shell for real, with its reports from the recorder counted.
class Shell : public PZAppDelegate {
public:
    int recorderReports = 0;
    void recordScreenControllerDidCliped(PZRecordScreenControllerEx* controller) override
    {
        ++recorderReports;
        PZAppDelegate::recordScreenControllerDidCliped(controller);
    }
};

}  // namespace

class tst_RecordScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void aRecordingGoesIntoABinder();
    void theSizeLimitStopsTheRecordingWithTheAlert();
    void quitWhileTheSizeLimitAlertWaitsOpensNothing();
    void theToolbarAnswersOnceTheRecordingRuns();
    void stopIsClickedAfterAnotherWindowCameUp_data();
    void stopIsClickedAfterAnotherWindowCameUp();
    void aFailedRecordingOffersNoMovie();
    void withoutAMicrophoneTheScreenIsGivenBack();
    void eachEntryShowsTheSelection_data();
    void eachEntryShowsTheSelection();
    void theSelectionIsCancelled_data();
    void theSelectionIsCancelled();
    void signOutOrQuitDuringARecordingKeepsTheMovie_data();
    void signOutOrQuitDuringARecordingKeepsTheMovie();
    void quitSignOutOrSignalRightAfterStop_data();
    void quitSignOutOrSignalRightAfterStop();
    void whatAnEarlierRunLeftIsKeptOrRemoved();
    void aRecordingsUnfinishedUploadIsToldOnceWithItsNewName();
    void aMovieLeftInTheSaveWindowIsKeptOnce_data();
    void aMovieLeftInTheSaveWindowIsKeptOnce();
    void stopRightAfterTheMicrophoneIsLost_data();
    void stopRightAfterTheMicrophoneIsLost();
    // Last: the sound server is gone for good for this process.
    void aLostMicrophoneEndsTheRecordingWithWhatItHas();

private:
    bool launchSignedIn(qint64 cap);
    bool createBinder(const QString& name);
    void startSelection();
    void startRecordingAndWait();
    void endsWithWhatItHas(PZRecordScreenControllerEx* controller, const AlertAnswerer& alert, const QString& movie);
    QList<QJsonObject> uploadsTo(const QString& boardId);
    static QString videosFolder() { return QDir::home().filePath(QStringLiteral("Videos")); }
    static QStringList keptMovies()
    {
        return QDir(videosFolder()).entryList({QStringLiteral("recording *.mov")}, QDir::Files, QDir::Name);
    }
    static QString shownAlertText();
    // Every alert shown, its message and informative text.
    static QStringList shownAlertTexts();
    static void closeAlerts();
    PZRecordScreenControllerEx* recorder() const { return m_shell ? m_shell->recordScreenController() : nullptr; }

    QTemporaryDir m_dir;
    SineMicrophone m_sound;
    QProcess m_pattern;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    std::unique_ptr<Shell> m_shell;
    QString m_userId;
    QString m_binderId;
    QList<State> m_states;
    QPointer<PZRecordScreenControllerEx> m_watched;
    int m_accounts = 0;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    QString m_movieFolder;
};

void tst_RecordScreen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kMainScreen);
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("pulseaudio is not installed");

    // A sound server of this test alone; its socket is named in main().
    QVERIFY(m_sound.start(kWait));

    // Something to record under the selection: a pattern of another process.
    endWithTest(m_pattern);
    m_pattern.start(QStringLiteral(PATTERN_WINDOW_PATH),
                    {"0", "0", QString::number(kMainScreen.width()), QString::number(kMainScreen.height())});
    QVERIFY(m_pattern.waitForReadyRead(10000));

    QVERIFY(startLocalService(m_service, m_dir.filePath(QStringLiteral("service")), m_driver));
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+R"), QStringLiteral("recordScreen"));

    // The desktop's notices, on a connection of their own.
    m_notifications = std::make_unique<FakeNotificationServer>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("recorder notices")));
    QVERIFY(m_notifications->start());
}

QString tst_RecordScreen::shownAlertText()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<PZAlertBlocks*>(window); alert && alert->isVisible())
            return alert->text() + QLatin1Char('\n') + alert->informativeText();
    return QString();
}

QStringList tst_RecordScreen::shownAlertTexts()
{
    QStringList out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<PZAlertBlocks*>(window); alert && alert->isVisible())
            out << alert->text() + QLatin1Char('\n') + alert->informativeText();
    return out;
}

void tst_RecordScreen::closeAlerts()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<PZAlertBlocks*>(window))
            window->close();
}

void tst_RecordScreen::cleanupTestCase()
{
    m_pattern.closeWriteChannel();
    m_pattern.waitForFinished(5000);
}

void tst_RecordScreen::cleanup()
{
    const QString movies = m_movieFolder;
    if (m_shell) {
        m_shell->uploadRequestManager()->cancelAllTask();
        m_shell->applicationWillTerminate();
    }
    m_shell.reset();
    // A notice a case left open would hold the next one's clicks.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<PZAlertBlocks*>(window) && window->isVisible())
            window->close();
    // What a case leaves of its movies would be offered at the next case's start.
    if (!movies.isEmpty())
        for (const QFileInfo& left : QDir(movies).entryInfoList({"*.mov", "*.jpg", "*.png"}, QDir::Files))
            QFile::remove(left.filePath());
    QDir(videosFolder()).removeRecursively();
    HotKeyCenter::sharedCenter()->unregisterAll();
    QFile::remove(userDataFolder() + QStringLiteral("/session.json"));
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    m_states.clear();
    RecorderDesk::xdotool({"mousemove", "5", "5"});
}

bool tst_RecordScreen::createBinder(const QString& name)
{
    const QJsonObject r = m_driver.result(QStringLiteral("driver.createBoard"), {{"user_id", m_userId}, {"name", name}});
    m_binderId = r.value(QStringLiteral("board_id")).toString();
    if (m_binderId.isEmpty())
        m_binderId = r.value(QStringLiteral("board")).toObject().value(QStringLiteral("id")).toString();
    return !m_binderId.isEmpty();
}

bool tst_RecordScreen::launchSignedIn(qint64 cap)
{
    const QString email = QStringLiteral("recorder%1@example.test").arg(++m_accounts);
    m_userId = TestAccount::create(m_driver, email, kPassword, "Rae", "Corder").userId;
    if (m_userId.isEmpty() || !createBinder(QStringLiteral("Recordings")))
        return false;
    if (m_driver.call(QStringLiteral("driver.setCap"), {{"user_id", m_userId}, {"client_max_body_size", double(cap)}})
            .value(QStringLiteral("code"))
            .toInt(-1)
        != 0)
        return false;
    // Signed in on the application's own data folder, as an earlier run did.
    if (!EarlierSession::signIn(email, kPassword))
        return false;
    m_shell = std::make_unique<Shell>();
    m_shell->applicationWillFinishLaunching();
    m_shell->applicationDidFinishLaunching();
    return QTest::qWaitFor(
        [&] {
            return m_shell->userState() == 2 && m_shell->statusItemPopup()->isEnable()
                && m_shell->agentInformation()->getUserCap() == quint64(cap);
        },
        15000);
}

void tst_RecordScreen::startSelection()
{
    QVERIFY(RecorderDesk::xdotool({"key", "ctrl+alt+r"}));
    QTRY_VERIFY_WITH_TIMEOUT(recorder(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(recorder()->state(), State::Selecting, kWait);
    if (m_watched != recorder()) {
        m_watched = recorder();
        connect(recorder(), &PZRecordScreenControllerEx::stateChanged, this, [this](State state) { m_states << state; });
    }
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QTRY_VERIFY(recorder()->cropOverlayView()->window()->isActiveWindow());
}

void tst_RecordScreen::startRecordingAndWait()
{
    PZRecordToolbarViewController* start = recorder()->toolbarViewController();
    QVERIFY(start);
    QVERIFY(QTest::qWaitForWindowExposed(start->window()));
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(start->startNoteButton())));
    QTRY_COMPARE_WITH_TIMEOUT(recorder()->state(), State::Recording, kWait);
    m_movieFolder = QFileInfo(recorder()->recordFileName()).path();
}

QList<QJsonObject> tst_RecordScreen::uploadsTo(const QString& boardId)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : m_driver.result(QStringLiteral("driver.uploads")).value(QStringLiteral("uploads")).toArray())
        if (v.toObject().value(QStringLiteral("board_id")).toString() == boardId)
            out << v.toObject();
    return out;
}

void tst_RecordScreen::aRecordingGoesIntoABinder()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    ClickCounter below;
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    // Inside the selection, under the shades.
    Tile under(QRect(kCentred.x() + 600, kCentred.y() + 300, 100, 80));
    under.show();
    QVERIFY(QTest::qWaitForWindowExposed(&under));
    // Outside the selection, under the shade of the main screen.
    Tile outside(QRect(40, 300, 100, 80));
    outside.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outside));

    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    const QWidget* content = controller->cropOverlayView()->contentView();
    QCOMPARE(QRect(content->mapToGlobal(QPoint(0, 0)), content->size()), kCentred);
    QCOMPARE(controller->toolbarViewController()->startNoteButton()->accessibleName(), QStringLiteral("Start Record"));
    // Both screens are shaded, above the window below.
    QCOMPARE(RecorderDesk::visibleShades().size(), 2);

    startRecordingAndWait();
    QElapsedTimer running;
    running.start();
    QCOMPARE(m_states, (QList<State>{State::Preparing, State::CountingDown, State::WaitingForWriter, State::Recording}));
    QCOMPARE(controller->selectedRegion(), kCentred);
    QVERIFY(controller->cropOverlayView()->cropBorderView()->hideHandleRect());
    QVERIFY(!controller->cropOverlayView()->indicatorField()->isVisible());
    QCOMPARE(controller->cropOverlayView()->cropBorderView()->borderColor(), QColor::fromRgbF(0.79f, 0.2f, 0.08f, 1.0f));
    QCOMPARE(controller->cropOverlayView()->overlayAlpha(), PZRecordScreenControllerEx::kRecordingOverlayAlpha);
    QVERIFY(!controller->toolbarViewController());
    PZRecordToolbarWindowController* toolbar = controller->toolbarWindowController();
    QVERIFY(toolbar && toolbar->window()->isVisible());
    QVERIFY(toolbar->recordButton()->isEnabled());
    QCOMPARE(toolbar->recordButton()->accessibleName(), QStringLiteral("Pause"));
    // The shade and the toolbar are kept out of the movie.
    QCOMPARE(controller->captureSession()->exceptWinodwArray().size(), 2);

    // Escape no longer cancels.
    QVERIFY(RecorderDesk::xdotool({"key", "Escape"}));
    QTest::qWait(300);
    QCOMPARE(controller->state(), State::Recording);
    QVERIFY(!controller->eventMonitor());

    // Shades that paint a still picture (no compositor) would hide the live
    // screen: only the selection's frame stays of them.
    const int recordingShades = controller->shadeWindows().first()->paintsBackdrop() ? 1 : 2;
    QCOMPARE(RecorderDesk::visibleShades().size(), recordingShades);
    // The pointer goes through the shades to the window below.
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(&below)));
    QTRY_COMPARE(below.clicks, 1);

    // What changes under the selection shows as it is: no shade covers it.
    under.colour = Qt::green;
    under.update();
    QTRY_VERIFY(nearColour(ScreenCapture::shared().grabRect(QRect(under.geometry().center(), QSize(1, 1))).pixelColor(0, 0),
                           Qt::green));
    // And so does what changes outside it: the user works on the live screen.
    outside.colour = Qt::yellow;
    outside.update();
    QTRY_VERIFY(nearColour(ScreenCapture::shared().grabRect(QRect(outside.geometry().center(), QSize(1, 1))).pixelColor(0, 0),
                           Qt::yellow));

    Marker marker;
    marker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&marker));

    // The duration runs.
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(toolbar->durationTextField()->text()) >= 2, kWait);

    // A second request while it records changes nothing.
    PZCaptureScreenSession* session = controller->captureSession();
    QVERIFY(RecorderDesk::xdotool({"key", "ctrl+alt+r"}));
    QTest::qWait(500);
    QCOMPARE(controller->state(), State::Recording);
    QCOMPARE(controller->captureSession(), session);
    QCOMPARE(controller->toolbarWindowController(), toolbar);
    QCOMPARE(RecorderDesk::visibleShades().size(), recordingShades);

    // Pause: the button blinks and the duration stands.
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Paused, kWait);
    double recorded = running.elapsed() / 1000.0;
    QVERIFY(toolbar->isBlinking());
    QCOMPARE(toolbar->recordButton()->accessibleName(), QStringLiteral("Restart"));
    QTest::qWait(2 * PZRecordScreenControllerEx::kDurationIntervalMs);
    const QString paused = toolbar->durationTextField()->text();
    QTest::qWait(2000);
    QCOMPARE(toolbar->durationTextField()->text(), paused);

    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Recording, kWait);
    running.restart();
    QVERIFY(!toolbar->isBlinking());
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(toolbar->durationTextField()->text()) >= RecorderDesk::secondsOf(paused) + 2, kWait);
    const QString movie = controller->recordFileName();
    QVERIFY(movie.endsWith(QStringLiteral(".mov")));

    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->stopButton())));
    recorded += running.elapsed() / 1000.0;
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QVERIFY(!controller->toolbarWindowController());
    QCOMPARE(m_shell->recorderReports, 1);

    PZUploadFileWindowController* save = controller->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadvideoFile(), movie);
    QVERIFY(!save->saveToLocal());
    QCOMPARE(save->actionButton()->text(), QStringLiteral("Continue"));

    const MovieProbe probe = MovieProbe::read(movie);
    QVERIFY(probe.opened);
    QCOMPARE(probe.video.codec, QStringLiteral("h264"));
    QCOMPARE(probe.video.width, kCentred.width());
    QCOMPARE(probe.video.height, kCentred.height());
    QCOMPARE(probe.audio.codec, QStringLiteral("aac"));
    QVERIFY2(probe.audioRms > 0.1, qPrintable(QString::number(probe.audioRms)));
    QVERIFY2(qAbs(probe.toneHz - 440) < 30, qPrintable(QString::number(probe.toneHz)));
    // The time it ran, less the pause. The sound server hands the sine over in
    // blocks of up to two seconds, which the movie may hold beyond the stop; on a
    // loaded machine this test sees each state change late, which makes its own
    // count up to a second or two long (a lost take of two seconds still fails).
    QVERIFY2(probe.video.end > recorded - 2.0 && probe.video.end < recorded + 2.5,
             qPrintable(QStringLiteral("%1 against %2").arg(probe.video.end).arg(recorded)));
    // The selection's pixels: our window in its top left quarter, not elsewhere.
    const QImage last = probe.lastPicture;
    const QPoint inMarker = kMarker.center() - kCentred.topLeft();
    QVERIFY2(nearColour(last.pixelColor(inMarker), kMarkerColour), qPrintable(last.pixelColor(inMarker).name()));
    QVERIFY(!nearColour(last.pixelColor(kCentred.width() - 60, kCentred.height() - 120), kMarkerColour));

    // Saved with a comment into the chosen binder.
    const QString comment = QStringLiteral("Our screen, recorded");
    QTest::keyClicks(save->commentInputView(), comment);
    QTest::mouseClick(save->actionButton(), Qt::LeftButton);
    QCOMPARE(save->currentView(), save->topicListView());
    PZTopicSelectionViewController* picker = save->topicSelectionViewController();
    qint64 row = -1;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<PZBoardEntityPtr>& rows = picker->contentArray();
            for (qint64 i = 0; i < rows.size(); ++i)
                if (rows.at(i)->userBoard && rows.at(i)->userBoard->getBoardName() == QStringLiteral("Recordings"))
                    row = i;
            return row >= 0;
        }(),
        kWait);
    PZTopicSelectionTableView* table = picker->tableView();
    table->scrollRowToVisible(row);
    const QPoint cell = table->rectOfRow(row).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(cell.x() - table->horizontalScrollBar()->value(),
                             cell.y() - table->verticalScrollBar()->value()));
    QTest::mouseClick(save->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(uploadsTo(m_binderId).size(), 1, 60000);
    const QJsonObject stored = uploadsTo(m_binderId).first();
    QCOMPARE(stored.value(QStringLiteral("kind")).toString(), QStringLiteral("video"));
    QCOMPARE(stored.value(QStringLiteral("comment")).toString(), comment);
    QVERIFY2(qAbs(stored.value(QStringLiteral("media_length")).toDouble() - probe.video.end) <= 1.0,
             qPrintable(QString::number(stored.value(QStringLiteral("media_length")).toDouble())));
    // Saved, the movie and the pictures made of it for the upload go.
    QTRY_VERIFY_WITH_TIMEOUT(m_shell->uploadRequestManager()->taskArray().isEmpty(), kWait);
    const QString base = QDir(QFileInfo(movie).path()).filePath(QFileInfo(movie).completeBaseName());
    QTRY_VERIFY(!QFile::exists(movie));
    QVERIFY(!QFile::exists(base + QStringLiteral(".jpg")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".png")));
}

void tst_RecordScreen::theSizeLimitStopsTheRecordingWithTheAlert()
{
    const qint64 cap = kBusyCap;
    QVERIFY(launchSignedIn(cap));
    NoiseWindow noise(kCentred);
    noise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noise));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    startRecordingAndWait();
    const QString movie = controller->recordFileName();
    // It stops by itself.
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, 120000);
    QCOMPARE(alert.message, QStringLiteral("reach the maximum file size"));
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    PZUploadFileWindowController* save = controller->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QVERIFY(save->saveToLocal());
    QCOMPARE(save->uploadvideoFile(), movie);
    QCOMPARE(save->actionButton()->text(), QStringLiteral("Save To Local"));
    QVERIFY(MovieProbe::read(movie).opened);
    QVERIFY2(QFileInfo(movie).size() <= cap, qPrintable(QString::number(QFileInfo(movie).size())));

    // The next recording reuses the window with its own movie.
    save->window()->close();
    AlertAnswerer again(PZAlertBlocks::kFirstButtonReturn);
    startSelection();
    startRecordingAndWait();
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, 120000);
    QCOMPARE(controller->uploadFileWindowController(), save);
    QVERIFY(controller->recordFileName() != movie);
    QCOMPARE(save->uploadvideoFile(), controller->recordFileName());
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->actionButton()->text(), QStringLiteral("Save To Local"));
    QCOMPARE(again.message, QStringLiteral("reach the maximum file size"));
}

void tst_RecordScreen::quitWhileTheSizeLimitAlertWaitsOpensNothing()
{
    QVERIFY(launchSignedIn(kBusyCap));
    NoiseWindow noise(kCentred);
    noise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noise));
    startSelection();
    QPointer<PZRecordScreenControllerEx> controller = recorder();
    SaveWindowsShown saveWindows;
    // The user quits while the alert waits for an answer, then answers it.
    QString message;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* alert = qobject_cast<PZAlertBlocks*>(QApplication::activeModalWidget());
        if (!alert)
            return;
        watch.stop();
        message = alert->text();
        m_shell->applicationWillTerminate();
        alert->buttonWithCode(PZAlertBlocks::kFirstButtonReturn)->click();
    });
    watch.start(20);
    startRecordingAndWait();
    QTRY_COMPARE_WITH_TIMEOUT(message, QStringLiteral("reach the maximum file size"), 120000);
    QTRY_VERIFY(!controller);
    QVERIFY(!m_shell->recordScreenController());
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QTest::qWait(200);
    QCOMPARE(saveWindows.shown, 0);
}

void tst_RecordScreen::theToolbarAnswersOnceTheRecordingRuns()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarViewController()->startNoteButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::CountingDown, kWait);
    PZRecordToolbarWindowController* toolbar = controller->toolbarWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(toolbar->window()));
    // Shown during the countdown but not yet working, as a screen reader sees it too.
    for (QPushButton* button : {toolbar->recordButton(), toolbar->stopButton()}) {
        QVERIFY(!button->isEnabled());
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(button);
        QVERIFY(seen && seen->state().disabled);
    }
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Recording, kWait);
    QVERIFY(toolbar->recordButton()->isEnabled() && toolbar->stopButton()->isEnabled());
    QVERIFY(!QAccessible::queryAccessibleInterface(toolbar->stopButton())->state().disabled);

    // From there the pointer works them.
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Paused, kWait);
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    QTRY_VERIFY(controller->uploadFileWindowController() && controller->uploadFileWindowController()->window()->isVisible());
}

// During a recording the popover opens and closes, or a window of the program
// under the toolbar comes up as one clicked does: the toolbar stays over them,
// and Stop, clicked with the pointer, stops.
void tst_RecordScreen::stopIsClickedAfterAnotherWindowCameUp_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("the popover opened and closed, then a window came up") << "popover";
    QTest::newRow("a window under the toolbar shown and activated") << "window";
}

void tst_RecordScreen::stopIsClickedAfterAnotherWindowCameUp()
{
    QFETCH(QString, other);
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    ClickCounter under;
    startSelection();
    startRecordingAndWait();
    PZRecordScreenControllerEx* controller = recorder();
    PZRecordToolbarWindowController* toolbar = controller->toolbarWindowController();
    QVERIFY(toolbar && QTest::qWaitForWindowExposed(toolbar->window()));
    const QRect bar = toolbar->window()->frameGeometry();
    if (other == QLatin1String("popover")) {
        HUStatusItemPopup* popup = m_shell->statusItemPopup();
        popup->showPopover();
        QTRY_VERIFY(popup->popover()->isShown());
        QVERIFY(QTest::qWaitForWindowExposed(popup->popover()));
        popup->hidePopover();
        QTRY_VERIFY(!popup->popover()->isShown());
        // And a window of ours comes up under the toolbar as the popover goes.
        under.setGeometry(bar.adjusted(-30, -30, 30, 30));
        under.show();
        QVERIFY(QTest::qWaitForWindowExposed(&under));
    } else {
        under.setGeometry(bar.adjusted(-30, -30, 30, 30));
        under.show();
        under.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&under));
    }
    QCoreApplication::processEvents();
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    QCOMPARE(under.clicks, 0);
    QTRY_VERIFY(controller->uploadFileWindowController() && controller->uploadFileWindowController()->window()->isVisible());
}

void tst_RecordScreen::aFailedRecordingOffersNoMovie()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    startRecordingAndWait();
    const QString movie = controller->recordFileName();
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    // The disk takes no more: writes past 64 KiB fail from now on.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool failed = QTest::qWaitFor([&] { return controller->state() == State::Idle; }, 120000);
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(failed);
    QTRY_COMPARE(alert.message, QStringLiteral("The recording failed and no movie was kept."));
    QVERIFY(!controller->uploadFileWindowController());
    QVERIFY(!QFile::exists(movie));
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_shell->recorderReports, 1);
}

void tst_RecordScreen::withoutAMicrophoneTheScreenIsGivenBack()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    // No source at all: neither the sine nor the sink's monitor.
    QVERIFY(SineMicrophone::pactl({"unload-module", "module-sine-source"}));
    QVERIFY(SineMicrophone::pactl({"unload-module", "module-null-sink"}));
    // The desktop's list of inputs follows the sound server a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(!PZCaptureScreenSession().hasMicrophone(), kWait);
    {
        // Told at the request, before any selection or shade is shown.
        AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
        int shadesSeen = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { shadesSeen = std::max(shadesSeen, int(RecorderDesk::visibleShades().size())); });
        watch.start(10);
        QVERIFY(RecorderDesk::xdotool({"key", "ctrl+alt+r"}));
        QTRY_COMPARE_WITH_TIMEOUT(alert.message,
                                  QStringLiteral("There is no microphone to record from. Connect one and try again."),
                                  kWait);
        QCOMPARE(shadesSeen, 0);
    }
    PZRecordScreenControllerEx* controller = recorder();
    QVERIFY(controller);
    QCOMPARE(controller->state(), State::Idle);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QVERIFY(!controller->toolbarWindowController());
    QVERIFY(!controller->uploadFileWindowController());
    QCOMPARE(m_shell->recorderReports, 1);

    // A microphone comes; the next try records.
    QVERIFY(SineMicrophone::pactl({"load-module", "module-null-sink", "sink_name=out"}));
    QVERIFY(SineMicrophone::plugIn());
    QTRY_VERIFY_WITH_TIMEOUT(PZCaptureScreenSession().hasMicrophone(), kWait);
    startSelection();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 1, kWait);
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarWindowController()->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    QVERIFY(controller->uploadFileWindowController());
    QTRY_VERIFY(controller->uploadFileWindowController()->window()->isVisible());
    QVERIFY(MovieProbe::read(controller->recordFileName()).audio.present);
}

void tst_RecordScreen::eachEntryShowsTheSelection_data()
{
    ShellEntries::addRows();
}

void tst_RecordScreen::eachEntryShowsTheSelection()
{
    QFETCH(int, entry);
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    PZWebClient* web = m_shell->webClient()->client();
    QVERIFY(web);
    web->showAndOrderFrontWindow();
    QWidget* webWindow = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("PZWebContentWindow") && window->isVisible())
                webWindow = window;
        return webWindow != nullptr;
    }());
    switch (entry) {
    case 0:
        // As the menu is about to show.
        m_shell->validateMenuItems();
        QVERIFY(m_shell->recordScreenMenuItem()->isEnabled());
        m_shell->recordScreenMenuItem()->trigger();
        break;
    case 1:
        m_shell->statusItemPopupViewControllerRecordScreen(nullptr);
        break;
    default:
        // As the web window's toolbar asks.
        m_shell->webContentWindowControllerRecordScreen(nullptr);
        break;
    }
    QVERIFY(recorder());
    QCOMPARE(recorder()->delegate(), static_cast<PZRecordScreenControllerExDelegate*>(m_shell.get()));
    QTRY_COMPARE(recorder()->state(), State::Selecting);
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    // The web toolbar's request puts the web windows away for the recording.
    QTRY_COMPARE(webWindow->isMinimized(), entry == 2);
    // One recorder for the run; a second request fronts the selection.
    PZRecordScreenControllerEx* controller = recorder();
    m_shell->recordScreen();
    QCOMPARE(recorder(), controller);
    QCOMPARE(RecorderDesk::visibleShades().size(), 2);
    QTest::keyClick(controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    QTRY_COMPARE(m_shell->recorderReports, 1);
    QTRY_VERIFY(!webWindow->isMinimized());
}

void tst_RecordScreen::theSelectionIsCancelled_data()
{
    QTest::addColumn<bool>("rightClick");
    QTest::newRow("escape") << false;
    QTest::newRow("right click") << true;
}

void tst_RecordScreen::theSelectionIsCancelled()
{
    QFETCH(bool, rightClick);
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    if (rightClick) {
        // On the other screen's shade.
        const QRect other = QGuiApplication::screens().at(1)->geometry();
        QVERIFY(RecorderDesk::clickAt(other.center(), 3));
        QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
        QCOMPARE(m_shell->recorderReports, 1);
    } else {
        QVERIFY(RecorderDesk::xdotool({"key", "Escape"}));
        QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
        QTRY_COMPARE(m_shell->recorderReports, 1);
    }
    QCOMPARE(controller->state(), State::Idle);
    QVERIFY(!controller->eventMonitor());
    QVERIFY(!controller->captureSession());
    // The next request shows a fresh selection.
    startSelection();
    QCOMPARE(recorder(), controller);
    QVERIFY(RecorderDesk::xdotool({"key", "Escape"}));
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
}

void tst_RecordScreen::signOutOrQuitDuringARecordingKeepsTheMovie_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("sign-out") << false;
    QTest::newRow("quit") << true;
}

void tst_RecordScreen::signOutOrQuitDuringARecordingKeepsTheMovie()
{
    QFETCH(bool, quit);
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    QPointer<PZRecordScreenControllerEx> controller = recorder();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(
        RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
    const QString movie = controller->recordFileName();
    if (quit) {
        m_shell->applicationWillTerminate();
        // Finished and kept before quit goes on: after it no turn of the loop may come.
        QCOMPARE(keptMovies().size(), 1);
        QVERIFY(MovieProbe::read(QDir(videosFolder()).filePath(keptMovies().first())).opened);
    } else {
        AlertAnswerer yes(PZAlertBlocks::kFirstButtonReturn);
        m_shell->logoutMenuClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->userState(), 0, kWait);
        QCOMPARE(yes.message, QStringLiteral("Do you want to logout?"));
    }
    // The shell let go of the recorder, which tells nobody and is gone a turn later.
    QVERIFY(!m_shell->recordScreenController());
    QTRY_VERIFY(!controller);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_shell->recorderReports, 0);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!window->isVisible() || !window->inherits("PZUploadFileWindow"));
    // Not in the private folder: in the user's videos.
    QVERIFY(!QFile::exists(movie));
    QCOMPARE(keptMovies().size(), 1);
    const MovieProbe probe = MovieProbe::read(QDir(videosFolder()).filePath(keptMovies().first()));
    QVERIFY(probe.opened);
    QVERIFY(probe.video.present && probe.audio.present);
    QVERIFY2(probe.video.end >= 1.5, qPrintable(QString::number(probe.video.end)));
}

void tst_RecordScreen::quitSignOutOrSignalRightAfterStop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit") << "quit";
    QTest::newRow("sign-out") << "sign-out";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

void tst_RecordScreen::quitSignOutOrSignalRightAfterStop()
{
    QFETCH(QString, how);
    QDir(videosFolder()).removeRecursively();
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    // As main() hands the signals on.
    PosixSignalWatcher signalWatcher;
    QVERIFY(signalWatcher.watch(SIGTERM));
    connect(&signalWatcher, &PosixSignalWatcher::received, m_shell.get(), &PZAppDelegate::terminateOnSignal);
    startSelection();
    QPointer<PZRecordScreenControllerEx> controller = recorder();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(
        RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
    const QString movie = controller->recordFileName();
    const int notices = int(m_notifications->shown().size());
    // The sound server holds on to what it heard: the movie waits for it after the stop.
    QVERIFY(SineMicrophone::pactl({"suspend-source", "mic", "1"}));
    AlertAnswerer yes(PZAlertBlocks::kFirstButtonReturn);
    bool acted = false;
    connect(controller, &PZRecordScreenControllerEx::stateChanged, this, [&](State state) {
        if (state != State::Finishing || acted)
            return;
        acted = true;
        // A turn later: the session has stopped and drains the sound still held.
        QTimer::singleShot(0, this, [&] {
            QCOMPARE(recorder()->captureSession()->status(), unsigned(PZCaptureScreenSession::Stopped));
            if (how == QLatin1String("quit"))
                m_shell->applicationWillTerminate();
            else if (how == QLatin1String("sign-out"))
                m_shell->logoutMenuClick();
            else
                ::kill(::getpid(), SIGTERM);
        });
    });
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarWindowController()->stopButton())));
    QTRY_VERIFY_WITH_TIMEOUT(acted, kWait);
    if (how == QLatin1String("sign-out"))
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->userState(), 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!m_shell->recordScreenController(), kWait);
    QTRY_VERIFY(!controller);
    QVERIFY(SineMicrophone::pactl({"suspend-source", "mic", "0"}));
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_shell->recorderReports, 0);

    // Nothing stays in the private folder; the movie is where the user finds it, and plays.
    QVERIFY(!QFile::exists(movie));
    const QStringList kept = keptMovies();
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(videosFolder()).filePath(kept.first());
    const MovieProbe probe = MovieProbe::read(keptPath);
    QVERIFY(probe.opened);
    QVERIFY(probe.video.present && probe.audio.present);
    QVERIFY2(probe.video.end >= 1.5, qPrintable(QString::number(probe.video.end)));
    // And the user is told where.
    if (how == QLatin1String("sign-out")) {
        QTRY_VERIFY(shownAlertText().contains(keptPath));
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<PZAlertBlocks*>(window))
                window->close();
    } else {
        QTRY_COMPARE(int(m_notifications->shown().size()), notices + 1);
        QVERIFY2(m_notifications->last().body.contains(keptPath), qPrintable(m_notifications->last().body));
    }
}

void tst_RecordScreen::stopRightAfterTheMicrophoneIsLost_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("right after the server stops") << "server stopped";
    QTest::newRow("after the stream error") << "stream error";
    QTest::newRow("racing the end it makes itself") << "auto end";
}

void tst_RecordScreen::stopRightAfterTheMicrophoneIsLost()
{
    QFETCH(QString, moment);
    // The sound library of a process never finds a server again once it lost one: each row runs
    // in a process of its own, this program run again for that row alone.
    if (qEnvironmentVariable(kLostMicrophoneRow) != QLatin1String(QTest::currentDataTag())) {
        // The desktop's notices are the row's own while it runs.
        m_notifications.reset();
        const auto noticesBack = qScopeGuard([this] {
            m_notifications = std::make_unique<FakeNotificationServer>(
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("recorder notices")));
            m_notifications->start();
        });
        QProcess row;
        row.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kLostMicrophoneRow), QLatin1String(QTest::currentDataTag()));
        // Its own watchdog speaks first, with the stacks of a row that hangs.
        environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QString::number(kRowMs - 30000));
        row.setProcessEnvironment(environment);
        endWithTest(row);
        row.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("stopRightAfterTheMicrophoneIsLost:") + QLatin1String(QTest::currentDataTag())});
        QVERIFY(row.waitForStarted());
        const bool ended = row.waitForFinished(kRowMs);
        const QByteArray output = row.readAll();
        if (!ended)
            row.kill();
        const bool passed = ended && row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0;
        if (!passed)
            fwrite(output.constData(), 1, size_t(output.size()), stderr);
        QVERIFY2(passed, "the row's own run failed: its output is above");
        return;
    }
    streamErrors = 0;
    otherMessages = qInstallMessageHandler(countStreamErrors);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(otherMessages); });

    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    startRecordingAndWait();
    PZRecordToolbarWindowController* toolbar = controller->toolbarWindowController();
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(toolbar->durationTextField()->text()) >= 2, kWait);
    const QString movie = controller->recordFileName();
    PZCaptureScreenSession* session = controller->captureSession();
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    QPointer<QPushButton> stop = toolbar->stopButton();
    bool pressed = false;
    if (moment == QLatin1String("auto end")) {
        connect(stop, &QPushButton::clicked, this, [&] { pressed = true; });
        pressAtFailure = stop;
    }
    const auto unhook = qScopeGuard([] { pressAtFailure = nullptr; });
    m_sound.stop();
    if (moment == QLatin1String("server stopped"))
        QCOMPARE(session->status(), unsigned(PZCaptureScreenSession::Recording));
    if (moment == QLatin1String("stream error"))
        QTRY_VERIFY_WITH_TIMEOUT(streamErrors > 0, kWait);
    if (moment != QLatin1String("auto end")) {
        // The session may have ended itself by now: the press comes all the same.
        pressed = true;
        QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(stop)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    QVERIFY(pressed);
    endsWithWhatItHas(controller, alert, movie);
}

void tst_RecordScreen::aLostMicrophoneEndsTheRecordingWithWhatItHas()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(
        RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
    const QString movie = controller->recordFileName();
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    // The sound server goes away.
    m_sound.stop();
    // The recording ends by itself once the sound stays away.
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    endsWithWhatItHas(controller, alert, movie);
}

// After the microphone was lost: the reason said, the shades gone, and the movie
// recorded until then offered to the save window, whole and playable.
void tst_RecordScreen::endsWithWhatItHas(PZRecordScreenControllerEx* controller, const AlertAnswerer& alert,
                                         const QString& movie)
{
    QTRY_COMPARE_WITH_TIMEOUT(
        alert.message,
        QStringLiteral("The microphone was lost, so the recording was stopped. What was recorded until then is kept."),
        kWait);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    PZUploadFileWindowController* save = controller->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadvideoFile(), movie);
    const MovieProbe probe = MovieProbe::read(movie);
    QVERIFY(probe.opened);
    QVERIFY(probe.video.present && probe.audio.present);
    QVERIFY2(probe.video.end >= 1.5, qPrintable(QString::number(probe.video.end)));
    QVERIFY(MovieProbe::playsInFfprobe(movie));
    save->window()->close();
}

void tst_RecordScreen::whatAnEarlierRunLeftIsKeptOrRemoved()
{
    // A run ended by a signal left its finished movie and the thumbnails of
    // an upload; a killed one left a movie cut off in the middle.
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    // What the tests before left is gone by now.
    QDir(videosFolder()).removeRecursively();
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(
        RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarWindowController()->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    const QString recorded = controller->recordFileName();
    QVERIFY(MovieProbe::read(recorded).opened);
    const QString folder = QFileInfo(recorded).path();
    // A movie the save window still holds is kept at quit: the earlier run's is another.
    const QString finished = QDir(folder).filePath(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000F1115.mov"));
    QVERIFY(QFile::copy(recorded, finished));
    const QString cut = QDir(folder).filePath(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000C0DE.mov"));
    {
        QFile whole(finished);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile part(cut);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(whole.read(whole.size() / 2));
    }
    const QString base = QDir(folder).filePath(QFileInfo(finished).completeBaseName());
    for (const QString& picture : {base + QStringLiteral(".jpg"), base + QStringLiteral(".png")}) {
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("picture");
    }
    // Not the recorder's: stays.
    const QString other = QDir(folder).filePath(QStringLiteral("holiday.mov"));
    QVERIFY(QFile::copy(finished, other));
    controller->uploadFileWindowController()->cancleButtonClick();
    m_shell->uploadRequestManager()->cancelAllTask();
    m_shell->applicationWillTerminate();
    m_shell.reset();
    // The left files are there before the next start.
    QVERIFY(QFile::exists(finished) && QFile::exists(cut));

    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    QVERIFY(!QFile::exists(finished));
    QVERIFY(!QFile::exists(cut));
    QVERIFY(!QFile::exists(base + QStringLiteral(".jpg")) && !QFile::exists(base + QStringLiteral(".png")));
    QVERIFY(QFile::exists(other));
    QFile::remove(other);
    const QStringList kept = keptMovies();
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(videosFolder()).filePath(kept.first());
    QVERIFY(MovieProbe::read(keptPath).opened);
    QTRY_VERIFY(shownAlertText().contains(keptPath));
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<PZAlertBlocks*>(window))
            window->close();
}

void tst_RecordScreen::aRecordingsUnfinishedUploadIsToldOnceWithItsNewName()
{
    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    QDir(videosFolder()).removeRecursively();
    startSelection();
    PZRecordScreenControllerEx* controller = recorder();
    startRecordingAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(
        RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarWindowController()->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, kWait);
    const QString finished = controller->recordFileName();
    const QString folder = QFileInfo(finished).path();
    // A run that died while it sent a movie into the binder left the movie and the upload's note.
    const QString left = QDir(folder).filePath(QStringLiteral("0A1B2C3D-0000-4000-8000-0000000000AA.mov"));
    QVERIFY(QFile::copy(finished, left));
    PZUnfinishedUploads::Upload note;
    note.kind = PZUnfinishedUploads::Kind::Recording;
    note.names = {QFileInfo(left).fileName()};
    note.binders = {QStringLiteral("Recordings")};
    note.parts = {{m_binderId, QFileInfo(left).fileName(), QFileInfo(left).size()}};
    note.startedMs = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(PZUnfinishedUploads::write(QDir(folder).filePath(QStringLiteral("upload-died")), note));
    controller->uploadFileWindowController()->cancleButtonClick();
    m_shell->applicationWillTerminate();
    m_shell.reset();
    closeAlerts();

    QVERIFY(launchSignedIn(200LL * 1024 * 1024));
    QVERIFY(!QFile::exists(left));
    const QStringList kept = keptMovies();
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(videosFolder()).filePath(kept.first());
    // Told once, by the upload's notice, with the name the movie has now.
    QTRY_VERIFY_WITH_TIMEOUT(shownAlertTexts().join(u'\n').contains(QStringLiteral("did not finish")), kWait);
    QTest::qWait(500);
    const QStringList alerts = shownAlertTexts();
    QCOMPARE(alerts.size(), 1);
    QVERIFY2(alerts.first().contains(keptPath), qPrintable(alerts.first()));
    QVERIFY2(!alerts.first().contains(QFileInfo(left).fileName()), qPrintable(alerts.first()));
    QVERIFY2(alerts.first().contains(QStringLiteral("Upload File")), qPrintable(alerts.first()));
    closeAlerts();
}

void tst_RecordScreen::aMovieLeftInTheSaveWindowIsKeptOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("savedToLocal");
    QTest::newRow("quit") << "quit" << false;
    QTest::newRow("sign-out") << "sign-out" << false;
    QTest::newRow("saved to local, then quit") << "quit" << true;
    QTest::newRow("saved to local, then sign-out") << "sign-out" << true;
}

void tst_RecordScreen::aMovieLeftInTheSaveWindowIsKeptOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, savedToLocal);
    PZRevealInFolder::setRevealer([](const QString&) {});
    // Save To Local is offered for a movie cut at the size limit.
    QVERIFY(launchSignedIn(savedToLocal ? kBusyCap : 200LL * 1024 * 1024));
    QDir(videosFolder()).removeRecursively();
    std::unique_ptr<NoiseWindow> noise;
    std::unique_ptr<AlertAnswerer> limit;
    if (savedToLocal) {
        noise = std::make_unique<NoiseWindow>(kCentred);
        noise->show();
        QVERIFY(QTest::qWaitForWindowExposed(noise.get()));
        limit = std::make_unique<AlertAnswerer>(PZAlertBlocks::kFirstButtonReturn);
    }
    startSelection();
    QPointer<PZRecordScreenControllerEx> controller = recorder();
    startRecordingAndWait();
    if (!savedToLocal) {
        QTRY_VERIFY_WITH_TIMEOUT(
            RecorderDesk::secondsOf(controller->toolbarWindowController()->durationTextField()->text()) >= 2, kWait);
        QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(controller->toolbarWindowController()->stopButton())));
    }
    QTRY_COMPARE_WITH_TIMEOUT(controller->state(), State::Idle, 120000);
    if (limit)
        QCOMPARE(limit->message, QStringLiteral("reach the maximum file size"));
    limit.reset();
    PZUploadFileWindowController* save = controller->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    const QString movie = save->uploadvideoFile();
    QVERIFY(QFile::exists(movie));
    const QString local = m_dir.filePath(QStringLiteral("saved here.mov"));
    QFile::remove(local);
    if (savedToLocal) {
        QCOMPARE(save->actionButton()->text(), QStringLiteral("Save To Local"));
        QTest::mouseClick(save->actionButton(), Qt::LeftButton);
        QPointer<QFileDialog> panel = save->savePanel();
        QVERIFY(panel);
        emit panel->fileSelected(local);
        panel->close();
        QVERIFY(MovieProbe::read(local).opened);
        // Still in the window, which the user leaves open.
        QVERIFY(save->window()->isVisible());
    }
    const int notices = int(m_notifications->shown().size());

    if (how == QLatin1String("quit")) {
        m_shell->applicationWillTerminate();
    } else {
        AlertAnswerer yes(PZAlertBlocks::kFirstButtonReturn);
        m_shell->logoutMenuClick();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->userState(), 0, kWait);
        QCOMPARE(yes.message, QStringLiteral("Do you want to logout?"));
    }
    QTRY_VERIFY(!controller);
    // Nothing left in the private folder for the next start to bring back.
    QVERIFY(!QFile::exists(movie));
    if (savedToLocal) {
        // The user has it where they saved it: not a second time in the videos.
        QCOMPARE(keptMovies(), QStringList());
        QVERIFY(MovieProbe::read(local).opened);
        QTest::qWait(300);
        QCOMPARE(int(m_notifications->shown().size()), notices);
        QVERIFY2(shownAlertTexts().isEmpty(), qPrintable(shownAlertTexts().join(u'\n')));
        return;
    }
    // In the videos folder at once, and the user told where.
    const QStringList kept = keptMovies();
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(videosFolder()).filePath(kept.first());
    QVERIFY(MovieProbe::read(keptPath).opened);
    if (how == QLatin1String("quit")) {
        QTRY_COMPARE(int(m_notifications->shown().size()), notices + 1);
        QVERIFY2(m_notifications->last().body.contains(keptPath), qPrintable(m_notifications->last().body));
    } else {
        QTRY_VERIFY(shownAlertText().contains(keptPath));
        closeAlerts();
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    // The sound server's socket, before anything connects to one.
    SineMicrophone::useFolder(home.filePath(QStringLiteral("pulse")));
    TwoScreenDisplay display;
    if (!display.start())
        return 1;
    // A session bus of its own: the builds of this test run side by side, and
    // each holds the desktop's notices. A row run again uses its parent's.
    PrivateBus bus;
    if (!qEnvironmentVariableIsSet(kLostMicrophoneRow)) {
        QString error;
        if (!bus.start(&error)) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        bus.useAsSessionBus();
    }
    // As the application does: the web client's module finds the engine's GL set up.
    PZWebEngineGraphics::deferUntilFirstWebPage();
    // Each build of this test runs the cases of its subject, unless told which.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (argc == 1)
        arguments << QString::fromLatin1(RECORD_SCREEN_CASES).split(u' ', Qt::SkipEmptyParts);
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_RecordScreen test;
        result = QTest::qExec(&test, arguments);
    }
    return result;
}

#include "tst_RecordScreen.moc"
