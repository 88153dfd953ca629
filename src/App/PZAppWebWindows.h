#pragma once
// The hub's web windows: the web client's loader and its glue to the run's
// session and the routes into the web client. The hub stays the delegate of
// the web windows' reports.
#include <QString>
#include <functional>
#include <memory>

class NotificationCenter;
class PZGlobalSearchResultViewControllerActionDelegate;
class PZUploadRequestManager;
class PZWebClient;
class PZWebClientLoader;
class PZWebContentManagerDelegate;
class PZWebContentWindowControllerActionsDelegate;
class RiZevadoRED;

class PZAppWebWindows {
public:
    // `center` is not owned; `session` gives the run's session, null before
    // and after it. The web client's module is loaded with its first window.
    PZAppWebWindows(NotificationCenter* center, std::function<RiZevadoRED*()> session);
    ~PZAppWebWindows();
    PZAppWebWindows(const PZAppWebWindows&) = delete;
    PZAppWebWindows& operator=(const PZAppWebWindows&) = delete;

    PZWebClientLoader* loader() const { return m_loader.get(); }
    // The client, loading it on the first call; null when it cannot be loaded.
    PZWebClient* client();
    // The client when it has been made, else null.
    PZWebClient* loaded() const;
    // The client while the session is signed in, else null.
    PZWebClient* signedInClient();

    // The windows are signed in to the session, their reports go to the
    // delegates, the attachments they serve download through `downloads`.
    void connect(PZWebContentManagerDelegate* delegate,
                 PZWebContentWindowControllerActionsDelegate* actionsDelegate, PZUploadRequestManager* downloads);
    // Before the delegates go.
    void disconnect();

    // The routes; each acts only while signed in.
    bool openTimeline();
    bool openBoard(const QString& boardId);
    // The web client's answers to the search results, while signed in.
    PZGlobalSearchResultViewControllerActionDelegate* signedInSearchActions();

private:
    std::unique_ptr<PZWebClientLoader> m_loader;
    std::function<RiZevadoRED*()> m_session;
};
