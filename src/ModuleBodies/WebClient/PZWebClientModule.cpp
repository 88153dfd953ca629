/*
 * Puts the web content manager behind the PZWebClient interface: window, board, meeting and search
 * calls go to the manager this object owns. Downloads and the session take another path, through a
 * handler and a source set on PZWebDownloadHandoff and PZWebSessionCookie, outside any instance.
 * Those two outlast the object unless cleared, so the destructor resets them.
 */
#include "ModuleBodies/WebClient/PZWebClientModule.h"
#include "ModuleEntries/WebClientEntries.h"

#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebPage.h"
#include "WebClient/PZWebRoutes.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "WebClient/PZWebSessionCookie.h"

PZWebClientModule::PZWebClientModule(NotificationCenter* center)
    : m_manager(std::make_unique<PZWebContentManager>(center))
{
}

// Takes the callbacks back so that none is run after the client is gone, when what they captured
// may be gone too. The body runs before m_manager is destroyed, so this happens while the manager
// still exists.
PZWebClientModule::~PZWebClientModule()
{
    PZWebDownloadHandoff::setHandler(nullptr);
    PZWebSessionCookie::setSource({});
}

void PZWebClientModule::setDelegate(PZWebContentManagerDelegate* delegate)
{
    m_manager->setDelegate(delegate);
}

void PZWebClientModule::setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate)
{
    m_manager->setActionsDelegate(delegate);
}

void PZWebClientModule::setCurrentUserId(std::function<QString()> userId)
{
    m_manager->setCurrentUserId(std::move(userId));
}

// Not held per client: the handler belongs to PZWebDownloadHandoff, and destroying any
// PZWebClientModule clears it.
void PZWebClientModule::setDownloadHandler(std::function<void(PZDownloadTask*)> handler)
{
    PZWebDownloadHandoff::setHandler(std::move(handler));
}

// Hands over a function rather than a session; sessionChanged() is the separate call that asks for
// the cookie to be updated.
void PZWebClientModule::setSession(std::function<PZWebSession()> session)
{
    PZWebSessionCookie::setSource(std::move(session));
}

void PZWebClientModule::sessionChanged()
{
    PZWebSessionCookie::update();
}

void PZWebClientModule::setSearchSourceMaker(PZGlobalSearchSourceMaker* maker)
{
    m_manager->setSearchSourceMaker(maker);
}

bool PZWebClientModule::isOpened() const
{
    return m_manager->isOpened();
}

bool PZWebClientModule::hasWindows() const
{
    return !m_manager->workWindowControllers().isEmpty();
}

bool PZWebClientModule::isBingInMeet() const
{
    return m_manager->isBingInMeet();
}

// Builds a snapshot by value, so the caller holds no pointers to controllers or pages. A window
// without a page is still listed, with its title and board left at their defaults.
QList<PZWebClient::Window> PZWebClientModule::windows() const
{
    QList<Window> windows;
    for (const PZWebContentWindowController* controller : m_manager->workWindowControllers()) {
        Window window;
        window.inMeet = controller->isInMeet();
        if (const PZWebPage* page = controller->page()) {
            window.title = page->title();
            // While the page has no address of its own yet, the requested one stands in, so a
            // board can be identified before its page has loaded.
            window.boardId = PZWebRoutes::boardIdOf(page->url().isEmpty() ? page->requestedUrl() : page->url());
        }
        windows << window;
    }
    return windows;
}

void PZWebClientModule::showContentWindow()
{
    m_manager->showContentWindow();
}

void PZWebClientModule::showAndOrderFrontWindow()
{
    m_manager->showAndOrderFrontWindow();
}

void PZWebClientModule::closeAllWindow()
{
    m_manager->closeAllWindow();
}

void PZWebClientModule::minimizeAllWindow(std::function<void()> minimized)
{
    m_manager->minimizeAllWindow(std::move(minimized));
}

void PZWebClientModule::deminiaturizeAllWindow()
{
    m_manager->deminiaturizeAllWindow();
}

void PZWebClientModule::openBoard(const QString& boardId)
{
    m_manager->openBoard(boardId);
}

void PZWebClientModule::openTimeline()
{
    m_manager->openTimeline();
}

void PZWebClientModule::startMeet()
{
    m_manager->startMeet();
}

void PZWebClientModule::joinMeet(const QString& sessionKey)
{
    m_manager->joinMeet(sessionKey);
}

// The manager itself is the search delegate. The pointer is not owned by the caller and must not
// be used after this client is destroyed.
PZGlobalSearchResultViewControllerActionDelegate* PZWebClientModule::searchActions()
{
    return m_manager.get();
}

// The new client comes back as a plain pointer, and nothing here keeps a copy of it.
extern "C" PZWebClient* ravelo_webclient_create(NotificationCenter* center)
{
    return new PZWebClientModule(center);
}
