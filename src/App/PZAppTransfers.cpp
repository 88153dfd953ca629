#include "App/PZAppTransfers.h"

#include "Capture/Record/PZRecordingHandOff.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Modules/PZWebClient.h"
#include "Platform/LocalizedString.h"
#include "SDK/RiZevadoRED.h"
#include "Transfer/PZUnfinishedUploadCheck.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QFileInfo>

PZAppTransfers::PZAppTransfers()
    : m_manager(std::make_unique<PZUploadRequestManager>())
{
}

PZAppTransfers::~PZAppTransfers()
{
    m_unfinishedUploadCheck.reset();
    // Its tasks go with it, before the session they upload through.
    m_manager.reset();
}

void PZAppTransfers::setSession(RiZevadoRED* session, const std::function<void(const QStringList&)>& tellKept)
{
    m_manager->setSession(session);
    // What an earlier run left of its uploads goes; the user hears what did not finish.
    QList<PZUnfinishedUploads::Upload> unfinished = PZUnfinishedUploads::takeLeftovers(session->getResourceTempFolder());
    // And of its recordings: what still plays goes where the user finds it,
    // told of once, with its upload where one did not finish; a movie that
    // could not go there stays, and the user hears where it is.
    QStringList stayed;
    QMap<QString, QString> movies = PZRecordingHandOff::takeLeftovers(session->getResourceTempFolder(), &stayed);
    for (const QString& path : std::as_const(stayed))
        movies.insert(QFileInfo(path).fileName(), path);
    const QStringList kept = PZUnfinishedUploads::noteKeptMovies(unfinished, movies);
    if (!unfinished.isEmpty()) {
        PZ_LOG("unfinished uploads: %d", int(unfinished.size()));
        // Only what the service does not hold: a run may die after the last byte.
        m_unfinishedUploadCheck = std::make_unique<PZUnfinishedUploadCheck>(
            session, unfinished, [tellKept, unfinished](const QList<PZUnfinishedUploads::Upload>& left) {
                PZ_LOG("uploads the service does not hold: %d", int(left.size()));
                tellKept(PZUnfinishedUploads::keptMoviesNotIn(unfinished, left));
                if (left.isEmpty())
                    return;
                PZAlertBlocks::showSheetModalForWindow(nullptr, localizedString(QStringLiteral("An upload did not finish")),
                                                       PZUnfinishedUploads::noticeText(left), PZAlertBlocks::Informational,
                                                       {localizedString(QStringLiteral("OK"))}, nullptr);
            });
    }
    tellKept(kept);
}

bool PZAppTransfers::isRunning(const PZWebClient* web) const
{
    return m_manager->isRunning() || (web && web->runningDownloads() > 0);
}

void PZAppTransfers::cancelAll(PZWebClient* web)
{
    m_manager->cancelAllTask();
    if (web)
        web->cancelDownloads();
}
