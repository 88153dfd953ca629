/*
 * Joins the web client's loader to the run's session. connect() gives the loader callbacks that
 * ask for the session each time they run, so a session that comes or goes later is noticed without
 * connecting again. The routes pass through signedInClient(), which reads the user state on each
 * call, so a signed-out user does not cause the client to be loaded.
 */
#include "App/PZAppWebWindows.h"

#include "Modules/PZWebClientLoader.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConstants.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QNetworkCookie>
#include <utility>

PZAppWebWindows::PZAppWebWindows(NotificationCenter* center, std::function<RiZevadoRED*()> session)
    : m_loader(std::make_unique<PZWebClientLoader>(center))
    , m_session(std::move(session))
{
}

PZAppWebWindows::~PZAppWebWindows() = default;

PZWebClient* PZAppWebWindows::client()
{
    return m_loader->client();
}

PZWebClient* PZAppWebWindows::loaded() const
{
    return m_loader->loaded();
}

PZWebClient* PZAppWebWindows::signedInClient()
{
    // No session counts as signed out, so callers have a single null to test for.
    RiZevadoRED* session = m_session();
    const qint32 state = session ? session->userState() : RZUserStateSignedOut;
    return state == RZUserStateSignedIn ? m_loader->client() : nullptr;
}

void PZAppWebWindows::connect(PZWebContentManagerDelegate* delegate, PZWebContentWindowControllerActionsDelegate* actionsDelegate,
                              PZUploadRequestManager* downloads)
{
    m_loader->setCurrentUserId([this] {
        RiZevadoRED* sdk = m_session();
        return sdk ? sdk->currentUserID() : QString();
    });
    // One session for the whole program: the web windows are signed in to the SDK's.
    m_loader->setSession([this] {
        RiZevadoRED* sdk = m_session();
        const QNetworkCookie cookie = sdk ? sdk->webSessionCookie() : QNetworkCookie();
        // A missing session gives a default cookie, whose name is empty, so this test also keeps
        // the null pointer from being used for the address.
        return cookie.name().isEmpty() ? PZWebSession{} : PZWebSession{QUrl(sdk->serviceBaseURL()), cookie.toRawForm()};
    });
    m_loader->setDelegate(delegate);
    m_loader->setActionsDelegate(actionsDelegate);
    // The handler keeps the bare pointer and disconnect() leaves it set, so `downloads` must stay
    // valid while the loader may call it.
    m_loader->setDownloadHandler([downloads](PZDownloadTask* task) { downloads->addDownloadTask(task); });
}

void PZAppWebWindows::disconnect()
{
    m_loader->setDelegate(nullptr);
    m_loader->setActionsDelegate(nullptr);
}

bool PZAppWebWindows::openTimeline()
{
    // False covers both signed out and a client that could not be loaded.
    PZWebClient* web = signedInClient();
    if (!web)
        return false;
    web->openTimeline();
    return true;
}

bool PZAppWebWindows::openBoard(const QString& boardId)
{
    PZWebClient* web = signedInClient();
    if (!web)
        return false;
    web->openBoard(boardId);
    return true;
}

PZGlobalSearchResultViewControllerActionDelegate* PZAppWebWindows::signedInSearchActions()
{
    PZWebClient* web = signedInClient();
    return web ? web->searchActions() : nullptr;
}
