// The recording engine when its movie writer module cannot be loaded: the
// session says why, records nothing and still finishes.
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "ModuleEntries/MovieWriterEntries.h"
#include "Platform/ModuleLoader.h"
#include "ScriptedSources.h"
#include "SessionEvents.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Milliseconds. This is only an upper bound: the QTRY macros run the event loop and go on as soon
// as their condition holds.
constexpr int kWait = 15000;
}  // namespace

class tst_CaptureWithoutWriter : public QObject {
    Q_OBJECT

private slots:
    void missingModuleIsTheWritersError()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Script script;
        SessionEvents events;
        // Declared after script and events, so it is destroyed before them and its raw delegate
        // pointer never outlives the object it points to.
        PZCaptureScreenSession session;
        session.setSources(script.sources());
        session.setDelegate(&events);
        session.setFrameRate(4);

        const QString path = dir.filePath(QStringLiteral("movie.mov"));
        session.recordToPath(path, QRectF(0, 0, 64, 48), QGuiApplication::primaryScreen());
        QTRY_VERIFY_WITH_TIMEOUT(events.errorCodes().contains(PZCaptureError::NoWriter), kWait);
        // Codes and messages are read at the same index, so the text checked belongs to NoWriter
        // even when another error was told before it.
        const QString message = events.errorMessages().at(events.errorCodes().indexOf(PZCaptureError::NoWriter));
        QVERIFY2(message.contains(ModuleLoader::fileName(QString::fromLatin1(kMovieWriterModule))), qPrintable(message));

        session.startRecording();
        script.microphone->send(5);
        // Pending work is drained before the count is read, so a start that came late would still
        // be caught.
        session.waitForPendingWrites();
        QCOMPARE(events.count("start"), 0);
        // Stopping a recording that never started must still give one finish, with an error and no
        // path, so a caller waiting for it is not left hanging.
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        QCOMPARE(events.finishError(), 3);
        QCOMPARE(events.finishPath(), QString());
        QVERIFY(QDir(dir.path()).isEmpty());
    }
};

QTEST_MAIN(tst_CaptureWithoutWriter)
#include "tst_CaptureWithoutWriter.moc"
