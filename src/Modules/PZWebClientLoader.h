#pragma once
// The web client as the application holds it: nothing is loaded until the
// first request that needs a window (client()), so a run that opens no web
// window never maps the web engine. What the application hands over before
// then is kept and given to the client once it is made.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Modules/PZWebClient.h"

#include <functional>
#include <memory>

class PZWebClientLoader {
public:
    // `center` is not owned.
    explicit PZWebClientLoader(NotificationCenter* center);
    ~PZWebClientLoader();

    void setDelegate(PZWebContentManagerDelegate* delegate);
    void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate);
    void setCurrentUserId(std::function<QString()> userId);
    void setDownloadHandler(std::function<void(PZDownloadTask* task)> handler);
    void setSession(std::function<PZWebSession()> session);
    // Passed on to a client already made; one made later asks for the session itself.
    void sessionChanged();
    // Makes the client in place of the module (the program's web host); set before the first client().
    void setFactory(std::function<std::unique_ptr<PZWebClient>()> factory) { m_factory = std::move(factory); }

    // The client, loading its module on the first call; null (and logged)
    // when the module cannot be loaded.
    PZWebClient* client();
    // The client when it has been made, else null: for requests that only
    // concern windows already open.
    PZWebClient* loaded() const { return m_client.get(); }
    // Why the module could not be loaded; empty when it was.
    QString error() const { return m_error; }

private:
    // Gives a client just made what was set before it.
    void handOver();

    NotificationCenter* m_center;
    PZDelegatePointer<PZWebContentManagerDelegate> m_delegate;
    PZDelegatePointer<PZWebContentWindowControllerActionsDelegate> m_actionsDelegate;
    std::function<QString()> m_userId;
    std::function<void(PZDownloadTask*)> m_downloadHandler;
    std::function<PZWebSession()> m_session;
    std::function<std::unique_ptr<PZWebClient>()> m_factory;
    std::unique_ptr<PZWebClient> m_client;
    QString m_error;
};
