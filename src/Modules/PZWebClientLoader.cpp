/*
 * Holds what the application sets for the web client and makes that client once, at the first
 * successful client() call. Setters store their value first and pass it on if a client exists;
 * handOver() gives a new client everything stored. So the setters work in any order, before or
 * after the client is made.
 */
#include "Modules/PZWebClientLoader.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "ModuleEntries/WebClientEntries.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/ModuleLoader.h"

PZWebClientLoader::PZWebClientLoader(NotificationCenter* center)
    : m_center(center)
{
}

PZWebClientLoader::~PZWebClientLoader()
{
    // Members are destroyed after this body, so the client's own destructor runs with its
    // delegates already cleared.
    if (m_client) {
        m_client->setDelegate(nullptr);
        m_client->setActionsDelegate(nullptr);
    }
}

void PZWebClientLoader::setDelegate(PZWebContentManagerDelegate* delegate)
{
    m_delegate = delegate;
    if (m_client)
        m_client->setDelegate(delegate);
}

void PZWebClientLoader::setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate)
{
    m_actionsDelegate = delegate;
    if (m_client)
        m_client->setActionsDelegate(delegate);
}

void PZWebClientLoader::setCurrentUserId(std::function<QString()> userId)
{
    // The client gets a copy of the member, as the parameter has been moved from.
    m_userId = std::move(userId);
    if (m_client)
        m_client->setCurrentUserId(m_userId);
}

void PZWebClientLoader::setDownloadHandler(std::function<void(PZDownloadTask*)> handler)
{
    m_downloadHandler = std::move(handler);
    if (m_client)
        m_client->setDownloadHandler(m_downloadHandler);
}

void PZWebClientLoader::setSession(std::function<PZWebSession()> session)
{
    m_session = std::move(session);
    if (m_client)
        m_client->setSession(m_session);
}

void PZWebClientLoader::sessionChanged()
{
    if (m_client)
        m_client->sessionChanged();
}

PZWebClient* PZWebClientLoader::client()
{
    if (m_client)
        return m_client.get();
    // Comes before the engine test, so a client made by a factory does not depend on the engine
    // being set up in this process. The factory must return a client, as handOver() uses it at
    // once.
    if (m_factory) {
        m_client = m_factory();
        handOver();
        return m_client.get();
    }
    if (!PZWebEngineGraphics::canLoadEngine()) {
        m_error = QStringLiteral("the web engine was not set up before the application object");
        PZ_LOG_ERROR("the web client cannot be loaded: %@", m_error);
        return nullptr;
    }
    QString error;
    auto* factory = RAVELO_MODULE_ENTRY(kWebClientModule, ravelo_webclient_create, &error);
    if (!factory) {
        // Each later request tries again: a module put in place meanwhile is found.
        m_error = error;
        PZ_LOG_ERROR("the web client cannot be loaded: %@", error);
        return nullptr;
    }
    m_error.clear();
    // The loader has mapped the module and every library it needs.
    PZ_LOG("the web client module is loaded");
    // The entry returns a raw pointer, which m_client owns from here on.
    m_client.reset(factory(m_center));
    handOver();
    return m_client.get();
}

void PZWebClientLoader::handOver()
{
    // Functions that were never set go over empty, so a client has to accept an empty
    // std::function.
    m_client->setDelegate(m_delegate);
    m_client->setActionsDelegate(m_actionsDelegate);
    m_client->setCurrentUserId(m_userId);
    m_client->setDownloadHandler(m_downloadHandler);
    m_client->setSession(m_session);
}
