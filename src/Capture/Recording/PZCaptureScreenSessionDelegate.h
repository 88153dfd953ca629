#pragma once
// Told what a recording does. Calls come on the session's queues, not the
// main thread: a recorder with windows moves them there itself.
#include "Capture/Recording/PZCaptureError.h"

#include <QString>

class PZCaptureScreenSession;

class PZCaptureScreenSessionDelegate {
public:
    virtual ~PZCaptureScreenSessionDelegate() = default;
    virtual void captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession* session, const QString& path) = 0;
    virtual void captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession* session, const QString& path) = 0;
    virtual void captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession* session, const QString& path) = 0;
    virtual void captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession* session, const QString& path) = 0;
    // Exactly once for every recording that was stopped. `error`: 0 none,
    // 1 the size limit, 2 the writer failed, 3 nothing was recorded (path empty).
    virtual void captureScreenSessionDidFinishRecordingToPath(PZCaptureScreenSession* session, const QString& path,
                                                              unsigned error)
        = 0;
    virtual void captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session,
                                                          const PZCaptureError& error)
        = 0;
    virtual void captureScreenSessionStartWriteError(PZCaptureScreenSession* session, const PZCaptureError& error) = 0;
};
