#pragma once
// The hub's transfers: the run's one transfer manager, through which every
// upload and download goes, and what an earlier run left unfinished.
#include <QStringList>
#include <functional>
#include <memory>

class PZUnfinishedUploadCheck;
class PZUploadRequestManager;
class PZWebClient;
class RiZevadoRED;

class PZAppTransfers {
public:
    PZAppTransfers();
    ~PZAppTransfers();
    PZAppTransfers(const PZAppTransfers&) = delete;
    PZAppTransfers& operator=(const PZAppTransfers&) = delete;

    PZUploadRequestManager* manager() const { return m_manager.get(); }
    // Uploads through `session` from now on. What an earlier run left of its
    // uploads and recordings is taken up; `tellKept` hears of the recordings
    // kept where the user finds them, the user of the uploads that did not finish.
    void setSession(RiZevadoRED* session, const std::function<void(const QStringList&)>& tellKept);
    // With the web windows' downloads, which may run in a process of their own.
    bool isRunning(const PZWebClient* web) const;
    void cancelAll(PZWebClient* web);

private:
    std::unique_ptr<PZUploadRequestManager> m_manager;
    // Asks the service about the uploads an earlier run left unfinished.
    std::unique_ptr<PZUnfinishedUploadCheck> m_unfinishedUploadCheck;
};
