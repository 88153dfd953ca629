#pragma once
// A download the web host runs, as the program's transfer manager holds it:
// its window stands in the one stack of the program's transfers and counts
// among them when quitting or signing out asks first. It mirrors what the
// host reports; its Cancel goes to the host.
#include "Transfer/PZDownloadTask.h"

#include <functional>

class PZWebHostDownload : public PZDownloadTask {
    Q_OBJECT
public:
    // `cancelInHost` is called once, when the user or the program ends it here first.
    PZWebHostDownload(qint64 id, std::function<void(qint64 id)> cancelInHost);
    ~PZWebHostDownload() override;

    qint64 id() const { return m_id; }
    // Runs in the host.
    void run() override {}
    void close() override;

    // What the host reported of it.
    void mirror(const QString& title, double progress, bool indeterminate, bool failed, const QString& failureMessage);
    // It left the host's list: complete at `path` (shown there already), else stopped.
    void endedInHost(const QString& path);

private:
    qint64 m_id;
    std::function<void(qint64)> m_cancelInHost;
    bool m_ended = false;
};
