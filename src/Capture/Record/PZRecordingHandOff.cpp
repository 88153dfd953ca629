/*
 * Decides whether a recording is kept, words the messages for the user and looks after the movie
 * file until it is saved, uploaded or removed. showMovie puts a movie in the one save window; when
 * that window reports a hand-over, the path joins m_handedOver, and removeSaved deletes the listed
 * files once the upload manager has no task left. keepUnsavedMovie covers the movie that was not
 * handed over. The file has to outlast every upload that reads it, which is why removal waits for
 * an empty task list.
 */
#include "Capture/Record/PZRecordingHandOff.h"

#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZKeptRecordings.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZUploadFileWindowController.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QFileInfo>
#include <QWidget>
#include <utility>

PZRecordingHandOff::PZRecordingHandOff(QObject* owner)
    : m_owner(owner)
{
}

// A movie cut short by a full disk is kept as well. QFileInfo gives size 0 for a file that does
// not exist, so a missing file and an empty one are both turned down, as is any error outside the
// four listed.
bool PZRecordingHandOff::isKept(bool started, const QString& path, unsigned error)
{
    return started && !path.isEmpty() && QFileInfo(path).size() > 0
        && (error == PZCaptureScreenSession::NoError || error == PZCaptureScreenSession::SizeLimit
            || error == PZCaptureScreenSession::MicrophoneLost || error == PZCaptureScreenSession::DiskFull);
}

QString PZRecordingHandOff::cannotStartMessage()
{
    return localizedString(QStringLiteral("The recording could not be started: no microphone or no screen to record."));
}

QString PZRecordingHandOff::screenStreamRefusedMessage(const QString& reason)
{
    // The reason is filled in after the lookup, so the string table key stays the same for every
    // reason.
    return localizedString(QStringLiteral("The screen cannot be recorded on this desktop: %1.")).arg(reason);
}

QString PZRecordingHandOff::noMicrophoneMessage()
{
    return localizedString(QStringLiteral("There is no microphone to record from. Connect one and try again."));
}

QString PZRecordingHandOff::diskFullMessage()
{
    return localizedString(QStringLiteral("The disk is almost full: there is no room to record the screen."));
}

QString PZRecordingHandOff::diskFullStoppedMessage()
{
    return localizedString(
        QStringLiteral("The disk is almost full, so the recording was stopped. What was recorded until then is kept."));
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

void PZRecordingHandOff::showMicrophoneLost()
{
    showError(localizedString(
        QStringLiteral("The microphone was lost, so the recording was stopped. What was recorded until then is kept.")));
}

QMap<QString, QString> PZRecordingHandOff::takeLeftovers(const QString& folder, QStringList* stayed)
{
    return PZKeptRecordings::takeLeftovers(folder, stayed);
}

QString PZRecordingHandOff::keptNotice(const QStringList& kept)
{
    return PZKeptRecordings::noticeText(kept);
}

void PZRecordingHandOff::showMovie(const QString& path, bool saveToLocal)
{
    if (m_window) {
        m_window->setSaveToLocal(saveToLocal);
        m_window->setUploadvideoFile(path);
    } else {
        // The window is made and connected once; connecting again for each movie would run
        // handedOver several times for one signal.
        m_window = new PZUploadFileWindowController(path, saveToLocal, m_owner);
        QObject::connect(m_window, &PZUploadFileWindowController::didHandOver, m_owner, [this] { handedOver(); });
    }
    // Passed on at each showing, so a manager set after the window was made still reaches it.
    m_window->setUploadRequestManager(m_uploadRequestManager);
    m_window->show();
}

QString PZRecordingHandOff::keepUnsavedMovie()
{
    const QString movie = m_window ? m_window->uploadvideoFile() : QString();
    // A movie handed to an upload goes when the uploads end.
    if (movie.isEmpty() || !QFileInfo::exists(movie) || m_handedOver.contains(movie))
        return QString();
    // The user's own copy exists already, so the working file goes with its pictures and there is
    // no path to report.
    if (m_window->savedToLocal()) {
        PZKeptRecordings::removeWithPictures(movie);
        return QString();
    }
    // The original is removed after keep() has given a new path. An empty path counts as a
    // failure: the movie then stays where it is and its own path is returned.
    const QString target = PZKeptRecordings::keep(movie);
    if (target.isEmpty())
        return movie;
    PZKeptRecordings::removeWithPictures(movie);
    return target;
}

// Takes the path from the window when the signal comes, because the window may show another movie
// by the time the uploads end. Without a manager nothing is noted, and the movie remains one that
// keepUnsavedMovie handles.
void PZRecordingHandOff::handedOver()
{
    const QString movie = m_window ? m_window->uploadvideoFile() : QString();
    if (movie.isEmpty() || !m_uploadRequestManager)
        return;
    m_handedOver.append(movie);
    // One connection serves all movies: later ones join the list that the same handler empties.
    if (m_watchingUploads)
        return;
    m_watchingUploads = true;
    // The connection lasts as long as m_owner, but the lambda uses this object, which therefore
    // has to live as long as the owner can receive the signal.
    QObject::connect(m_uploadRequestManager, &PZUploadRequestManager::taskRemoved, m_owner, [this] { removeSaved(); });
}

void PZRecordingHandOff::removeSaved()
{
    // Each upload works from the movie and leaves its pictures beside it until it ends.
    if (!m_uploadRequestManager || !m_uploadRequestManager->taskArray().isEmpty())
        return;
    // Reached when no task is left: with two movies uploading, a signal that still finds a task
    // returns above, and the one that finds none clears both. The list is emptied before the loop,
    // so a nested call does not go through the same movies again.
    const QStringList movies = std::exchange(m_handedOver, {});
    for (const QString& movie : movies) {
        // A movie still on view keeps its file. It has left the list by now, so keepUnsavedMovie
        // treats it as not handed over unless the window hands it over again.
        if (m_window && m_window->uploadvideoFile() == movie && m_window->window() && m_window->window()->isVisible())
            continue;
        PZKeptRecordings::removeWithPictures(movie);
    }
}

void PZRecordingHandOff::raiseWindow()
{
    if (m_window)
        m_window->raiseIfShown();
}
