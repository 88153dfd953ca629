/*
 * Holds one capture session for a recorder and hands its reports over to this object's thread. A
 * session comes from the factory in start() and goes through release(), which leaves the deletion
 * to the event loop, or destroyNow(), which deletes it on the spot. Both take the delegate away
 * first, so a session on its way out reports to nobody.
 */
#include "Capture/Record/PZRecordingRun.h"

#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Record/PZRecordingSessionFactory.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Utilities/PZMemoryGiveBack.h"

#include <QPointer>

PZRecordingRun::PZRecordingRun(QObject* parent)
    : QObject(parent)
{
}

PZRecordingRun::~PZRecordingRun()
{
    release();
}

PZCaptureScreenSession* PZRecordingRun::start(PZCaptureScreenSessionDelegate* delegate)
{
    release();
    m_session = PZRecordingSessionFactory::createSession();
    m_session->setDelegate(delegate);
    return m_session.get();
}

void PZRecordingRun::onMain(PZCaptureScreenSession* from, std::function<void()> work)
{
    QPointer<PZCaptureScreenSession> session(from);
    QMetaObject::invokeMethod(
        this,
        [this, session, work = std::move(work)] {
            // The pointer is null once the session is deleted; the second test drops work of one
            // that was replaced but still awaits its deletion.
            if (session && session == m_session.get())
                work();
        },
        Qt::QueuedConnection);
}

void PZRecordingRun::togglePause()
{
    if (!m_session)
        return;
    if (m_session->status() == PZCaptureScreenSession::Recording)
        m_session->pauseRecording();
    else if (m_session->status() == PZCaptureScreenSession::Paused)
        m_session->resumeRecording();
}

bool PZRecordingRun::showDuration(PZRecordToolbarWindowController* toolbar)
{
    if (!m_session || !toolbar)
        return true;
    const qint64 seconds = qint64(m_session->countRecordedDuration());
    // Cut to whole seconds: 7 quarters are 1.75 and show as 1.
    if (seconds < 0)
        return false;
    toolbar->durationTextField()->setSeconds(seconds);
    return true;
}

void PZRecordingRun::release()
{
    if (!m_session)
        return;
    m_session->setDelegate(nullptr);
    // Its pictures and the writer's buffers, freed on its queues' threads.
    PZMemoryGiveBack::after(m_session.get());
    // m_session is empty from here, so work already queued by onMain() is dropped.
    m_session.release()->deleteLater();
}

void PZRecordingRun::destroyNow()
{
    if (!m_session)
        return;
    m_session->setDelegate(nullptr);
    m_session.reset();
}
