/*
 * Keeps a transfer task in step with a download that runs in the web host. Reports arrive through
 * mirror and endedInHost, and a close made here goes back through the cancel callback. Both
 * directions share m_ended, so whichever side ends the download first settles it and later reports
 * change nothing.
 */
#include "WebHost/PZWebHostDownload.h"

#include <algorithm>
#include <cmath>

PZWebHostDownload::PZWebHostDownload(qint64 id, std::function<void(qint64)> cancelInHost)
    : PZDownloadTask(QNetworkRequest())
    , m_id(id)
    , m_cancelInHost(std::move(cancelInHost))
{
}

PZWebHostDownload::~PZWebHostDownload()
{
    close();
}

void PZWebHostDownload::close()
{
    if (!m_ended) {
        m_ended = true;
        if (m_cancelInHost)
            m_cancelInHost(m_id);
    }
    PZDownloadTask::close();
}

void PZWebHostDownload::mirror(const QString& title, double progress, bool indeterminate, bool failed, const QString& failureMessage)
{
    if (m_ended || isFailed())
        return;
    if (failed) {
        // The window says why until the user closes it; the host keeps nothing of it.
        fail(failureMessage);
        return;
    }
    setTitle(title);
    setIndeterminate(indeterminate);
    if (!indeterminate)
        setProgress(std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0);
}

void PZWebHostDownload::endedInHost(const QString& path)
{
    if (m_ended)
        return;
    // Set before cancel or succeed, so a close that follows does not ask the host to cancel what
    // it has already dropped.
    m_ended = true;
    if (path.isEmpty())
        cancel();
    else
        succeed(path, false);
}
