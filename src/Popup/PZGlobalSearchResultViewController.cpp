/*
 * Takes a search key, tells the host that a search began, and ends it through a zero-interval
 * timer on a later turn of the event loop. That timer is also the busy state: a search is running
 * exactly while it is active. Each change of state finishes by reporting the wanted height to the
 * host, which does the resizing.
 */
#include "Popup/PZGlobalSearchResultViewController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Popup/PZGlobalSearchResultViewControllerUIDelegate.h"

#include <QVBoxLayout>

PZGlobalSearchResultViewController::PZGlobalSearchResultViewController(
    PZGlobalSearchResultViewControllerActionDelegate* actionDelegate,
    PZGlobalSearchResultViewControllerUIDelegate* uiDelegate, QWidget* parent)
    : QWidget(parent)
    , m_actionDelegate(actionDelegate)
    , m_uiDelegate(uiDelegate)
    , m_messageTextField(new QLabel(this))
{
    m_messageTextField->setTextFormat(Qt::PlainText);
    m_messageTextField->setAlignment(Qt::AlignCenter);
    m_messageTextField->setText(localizedString(QStringLiteral("Searching...")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messageTextField);

    // The answer of a search always arrives on a later turn, never inside the call.
    m_searchDone.setSingleShot(true);
    // A single-shot timer is inactive before it emits timeout, so isSearching() is already false
    // when the host hears of the finish.
    m_searchDone.setInterval(0);
    connect(&m_searchDone, &QTimer::timeout, this, &PZGlobalSearchResultViewController::finishSearch);
}

void PZGlobalSearchResultViewController::searchContentForKey(const QString& key)
{
    PZ_LOG_ENTRY();
    m_searchContentKey = key;
    m_messageTextField->setText(localizedString(QStringLiteral("Searching...")));
    m_messageTextField->show();
    // A new key drops the pending finish of the one before: two searches in the same turn give two
    // starts but one finish.
    m_searchDone.stop();
    if (!key.isEmpty()) {
        if (m_uiDelegate)
            m_uiDelegate->globalSearchResultViewControllerDidStartedSearch(this);
        m_searchDone.start();
    }
    updateContentSize();
}

void PZGlobalSearchResultViewController::finishSearch()
{
    // Nothing is searched yet, so every search ends without results.
    m_messageTextField->setText(localizedString(QStringLiteral("No search result")));
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    updateContentSize();
}

void PZGlobalSearchResultViewController::resizeContentWindow()
{
    PZ_LOG_ENTRY();
    updateContentSize();
}

void PZGlobalSearchResultViewController::cleanup()
{
    // A search cut short still ends the host's busy state.
    const bool wasSearching = m_searchDone.isActive();
    m_searchDone.stop();
    if (wasSearching && m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerDidFinishedSearch(this);
    m_searchContentKey.clear();
    updateContentSize();
    m_messageTextField->show();
}

// The height is kEmptyHeight whether searching, finished or idle, since there are no rows to add.
// Without a host nothing is reported.
void PZGlobalSearchResultViewController::updateContentSize()
{
    if (m_uiDelegate)
        m_uiDelegate->globalSearchResultViewControllerRefreshHeight(this, kEmptyHeight);
}
