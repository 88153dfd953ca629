#pragma once
// The capture session of a recorder's recording, one at a time: made for the
// recorder, its reports moved onto the main thread (those of a session let go
// of are dropped), paused and resumed from the record button, its time shown
// on the toolbar, and let go of when the recording ends.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PZCaptureScreenSession;
class PZCaptureScreenSessionDelegate;
class PZRecordToolbarWindowController;

class PZRecordingRun : public QObject {
    Q_OBJECT
public:
    explicit PZRecordingRun(QObject* parent = nullptr);
    ~PZRecordingRun() override;

    PZCaptureScreenSession* session() const { return m_session.get(); }
    // A new session reporting to `delegate`, in place of any earlier one.
    PZCaptureScreenSession* start(PZCaptureScreenSessionDelegate* delegate);
    // Runs `work` on the main thread, unless `from` is no longer the session by then.
    void onMain(PZCaptureScreenSession* from, std::function<void()> work);
    // The record button: pauses a recording session, resumes a paused one.
    void togglePause();
    // The recorded time on `toolbar`; false when the session has none to tell.
    bool showDuration(PZRecordToolbarWindowController* toolbar);
    // Hears no more of the session; its destructor, later, stops what still runs and waits for its queues.
    void release();
    // The same at once, for quit, which may leave no later turn of the loop.
    void destroyNow();

private:
    std::unique_ptr<PZCaptureScreenSession> m_session;
};
