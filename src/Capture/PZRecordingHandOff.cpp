/*
 * Judges whether a finished recording leaves a usable movie, words the error alerts and offers the
 * movie in an upload window. The window is kept in m_window and given the next movie as long as it
 * exists.
 */
#include "Capture/PZRecordingHandOff.h"

#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZUploadFileWindowController.h"

#include <QFileInfo>

PZRecordingHandOff::PZRecordingHandOff(QObject* owner)
    : m_owner(owner)
{
}

// A missing file has size 0 for QFileInfo and is refused. A file cut off by the size limit still
// counts as a movie.
bool PZRecordingHandOff::isKept(bool started, const QString& path, unsigned error)
{
    return started && !path.isEmpty() && QFileInfo(path).size() > 0
        && (error == PZCaptureScreenSession::NoError || error == PZCaptureScreenSession::SizeLimit);
}

QString PZRecordingHandOff::cannotStartMessage()
{
    return localizedString(QStringLiteral("The recording could not be started: no microphone or no screen to record."));
}

void PZRecordingHandOff::showError(const QString& message)
{
    PZAlertBlocks::showModleMessage(message, localizedString(QStringLiteral("Error")));
}

void PZRecordingHandOff::showRecordingFailed()
{
    showError(localizedString(QStringLiteral("The recording failed and no movie was kept.")));
}

void PZRecordingHandOff::showSizeLimitReached()
{
    showError(localizedString(QStringLiteral("reach the maximum file size")));
}

void PZRecordingHandOff::showMovie(const QString& path, bool saveToLocal)
{
    if (m_window) {
        m_window->setSaveToLocal(saveToLocal);
        m_window->setUploadvideoFile(path);
    } else {
        m_window = new PZUploadFileWindowController(path, saveToLocal, m_owner);
    }
    // Set for a reused window too, so it follows a request manager that changed since the last
    // movie.
    m_window->setUploadRequestManager(m_uploadRequestManager);
    m_window->show();
}

void PZRecordingHandOff::raiseWindow()
{
    if (m_window)
        m_window->raiseIfShown();
}
