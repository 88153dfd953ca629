/*
 * Declares the web client implementation that the module's entry creates and the application uses
 * through PZWebClient. It owns a single manager, to which most calls are forwarded, while the
 * download handler and session source are passed on to shared places outside the object.
 */
#pragma once
// The web client module's side of PZWebClient: the web content manager that
// owns the windows, behind the interface the application knows.
#include "Modules/PZWebClient.h"

#include <memory>

// A forward declaration is enough for a unique_ptr member, provided the constructor and destructor
// are defined in the .cpp, where the type is complete. Defaulting the destructor here would not
// compile in files that see only this header.
class PZWebContentManager;

class PZWebClientModule : public PZWebClient {
public:
    explicit PZWebClientModule(NotificationCenter* center);
    ~PZWebClientModule() override;

    // Gives access to the manager without giving it away: the pointer lasts as long as this
    // object.
    PZWebContentManager* manager() const { return m_manager.get(); }

    void setDelegate(PZWebContentManagerDelegate* delegate) override;
    void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate) override;
    void setCurrentUserId(std::function<QString()> userId) override;
    void setDownloadHandler(std::function<void(PZDownloadTask* task)> handler) override;
    void setSession(std::function<PZWebSession()> session) override;
    void sessionChanged() override;
    void setSearchSourceMaker(PZGlobalSearchSourceMaker* maker) override;

    bool isOpened() const override;
    bool hasWindows() const override;
    bool isBingInMeet() const override;
    QList<Window> windows() const override;
    // Every download goes to the handler.
    int runningDownloads() const override { return 0; }
    // Has nothing to do, in keeping with runningDownloads(), which reports none.
    void cancelDownloads() override {}
    void showContentWindow() override;
    void showAndOrderFrontWindow() override;
    void closeAllWindow() override;
    void minimizeAllWindow(std::function<void()> minimized = {}) override;
    void deminiaturizeAllWindow() override;

    void openBoard(const QString& boardId) override;
    void openTimeline() override;
    void startMeet() override;
    void joinMeet(const QString& sessionKey) override;
    PZGlobalSearchResultViewControllerActionDelegate* searchActions() override;

private:
    std::unique_ptr<PZWebContentManager> m_manager;
};
