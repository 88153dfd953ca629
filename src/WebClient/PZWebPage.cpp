#include "WebClient/PZWebPage.h"

#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "WebClient/PZWebEngineProfile.h"
#include "WebClient/PZWebOriginGuard.h"

#include <QFileDialog>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>

PZWebPage::PZWebPage(QObject* parent)
    : QWebEnginePage(PZWebEngineProfile::shared(), parent)
{
    PZWebEngineProfile::pageMade();
    // Every failed load is logged with the engine's own reason; nothing is shown or retried.
    connect(this, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            PZ_LOG("error=%@", info.errorString());
    });
}

PZWebPage::~PZWebPage()
{
    PZWebEngineProfile::pageGone();
}

QString PZWebPage::originOf(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    QString origin = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        origin += u':' + QString::number(url.port());
    return origin;
}

void PZWebPage::setBridge(QWebChannel* channel, const QString& origin)
{
    m_channel = channel;
    m_origin = origin;
}

bool PZWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && !PZWebOriginGuard::allows(url, PZWebOriginGuard::serviceOrigin())) {
        // The profile's guard would block it; a link the user clicked opens in
        // the browser instead, and the page stays where it is.
        if (type == NavigationTypeLinkClicked)
            PZWebOriginGuard::handOverToBrowser(url);
        return false;
    }
    if (isMainFrame && m_channel) {
        // Only the service's own pages get the bridge. The detach is not what
        // keeps another origin out: the engine may leave the channel's transport
        // in the bridge's script world after it. Both injected scripts check the
        // document's origin before they do anything, and the page's own world
        // never holds the transport.
        const bool ours = !m_origin.isEmpty() && originOf(url) == m_origin;
        if (ours != m_bridgeAttached) {
            setWebChannel(ours ? m_channel.data() : nullptr, QWebEngineScript::ApplicationWorld);
            m_bridgeAttached = ours;
        }
    }
    return true;
}

void PZWebPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    PZ_LOG_ENTRY();
    PZAlertBlocks::showModalMessage(msg, QString(), PZAlertBlocks::Warning, {QStringLiteral("OK")}, nullptr);
}

bool PZWebPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    PZ_LOG_ENTRY();
    intptr_t answer = 0;
    PZAlertBlocks::showModalMessage(msg, QString(), PZAlertBlocks::Warning, {QStringLiteral("Yes"), QStringLiteral("No")},
                                    [&answer](intptr_t code) { answer = code; });
    return answer == PZAlertBlocks::kFirstButtonReturn;
}

void PZWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
    // The page's console may carry what it shows the user: it stays out of the log.
}

QStringList PZWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    PZ_LOG_ENTRY();
    QWidget* parent = nullptr;
    if (auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(this)))
        parent = view->window();
    QFileDialog dialog(parent);
    dialog.setFileMode(m_multipleFiles ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (m_multipleFiles)
        dialog.setLabelText(QFileDialog::Accept, localizedString(QStringLiteral("Choose")));
    dialog.setWindowModality(m_multipleFiles && parent ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
