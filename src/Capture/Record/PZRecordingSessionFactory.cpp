/*
 * Hands out capture sessions, from the maker a test has installed or else with the real sources a
 * plain session starts with.
 */
#include "Capture/Record/PZRecordingSessionFactory.h"

#include "Capture/Recording/PZCaptureScreenSession.h"

namespace {

PZRecordingSessionFactory::Maker& testMaker()
{
    // Empty until a test sets it.
    static PZRecordingSessionFactory::Maker maker;
    return maker;
}

}  // namespace

std::unique_ptr<PZCaptureScreenSession> PZRecordingSessionFactory::createSession()
{
    if (testMaker())
        return testMaker()();
    return std::make_unique<PZCaptureScreenSession>();
}

void PZRecordingSessionFactory::setMakerForTesting(Maker maker)
{
    testMaker() = std::move(maker);
}
