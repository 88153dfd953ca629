#pragma once
// The one place a recorder gets its capture session from, so the engine can
// move behind a loadable part without touching the recorders.
#include <functional>
#include <memory>

class PZCaptureScreenSession;

class PZRecordingSessionFactory {
public:
    using Maker = std::function<std::unique_ptr<PZCaptureScreenSession>()>;

    // A session on the real sources, or what a test installed.
    static std::unique_ptr<PZCaptureScreenSession> createSession();
    // Tests give sessions on scripted sources; an empty maker restores the real ones.
    static void setMakerForTesting(Maker maker);
};
