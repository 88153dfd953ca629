#pragma once
// An attachment the web engine downloads itself, with the page's own cookies
// and session, shown and ended like any download of the transfer manager. The
// engine writes into a hidden folder beside the Downloads folder's files; the
// complete file then takes a name of its own there (an existing file is never
// replaced).
#include "Transfer/PZDownloadTask.h"

#include <QPointer>

class QWebEngineDownloadRequest;

class PZWebEngineDownloadTask : public PZDownloadTask {
    Q_OBJECT
public:
    explicit PZWebEngineDownloadTask(QWebEngineDownloadRequest* download);
    ~PZWebEngineDownloadTask() override;

    QString suggestedFileName() const { return m_suggestedName; }
    // Takes the engine's download (it must be taken at once) and holds it
    // still until run(); false when it cannot be placed.
    bool hold();
    // Drops a held download and deletes itself on a later turn.
    void discard();
    // The engine resumes a cut download on its own as a new request of the
    // same download: the task that holds it takes the request over (one
    // window per download), or cancels it when it has ended already. False
    // when no task of this run holds that download.
    static bool takeOverResumed(QWebEngineDownloadRequest* download);
    void run() override;
    void close() override;

private:
    void follow(QWebEngineDownloadRequest* download);
    void onReceived();
    void onStateChanged();
    void finish();
    // Once the engine is done with the download; at once when it has stopped writing.
    void removePartFolder(bool engineStopped = false);

    QPointer<QWebEngineDownloadRequest> m_download;
    QString m_suggestedName;
    QString m_partFolder;
    QString m_fileName;
    bool m_ended = false;
    bool m_running = false;
};
