/*
 * Runs one web client window: it builds the widgets on first show, loads pages into the web view
 * and passes messages between the page, the toolbar and the delegates. Scripts go to the page
 * through one helper, and the page answers through the script object, whose messages set the meet,
 * mention and favorite state that the toolbar and delegate use. Pop-ups go through the modal
 * overlay, and toolbar searches go through a delay timer to a banner made on the first edit. The
 * window must be shown before a page can load, and its close path runs only once.
 */
#include "WebClient/PZWebContentWindowController.h"

#include "Helpers/Categories/StringExtension.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZModalOverlayController.h"
#include "Helpers/Views/PZSearchField.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/PZView.h"
#include "Helpers/Views/SearchFieldSpinner.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Workspace.h"
#include "Platform/WindowSystem.h"
#include "Search/PZGlobalSearchResultBannerController.h"
#include "WebClient/PZSegmentedControl.h"
#include "WebClient/PZWebBridgeScript.h"
#include "WebClient/PZWebContentWindow.h"
#include "WebClient/PZWebContentWindowControllerDelegate.h"
#include "WebClient/PZWebOriginGuard.h"
#include "WebClient/PZWebPage.h"
#include "WebClient/PZWebPopUpViewController.h"
#include "WebClient/PZWebPostMessage.h"
#include "WebClient/PZWebRoutes.h"
#include "WebClient/PZWebScriptObject.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {
const QString kTitle = QStringLiteral("Ravelo");
// The quiet time after the last edit before a query starts by itself; Return starts one without
// waiting.
constexpr int kSearchDelayMs = 500;
// How long after the window lost the focus the window manager is asked why.
constexpr int kFocusSettleMs = 50;
// How long a loss of the key must hold before the page is told of it.
constexpr int kKeySettleMs = 200;
}  // namespace

PZWebContentWindowController::PZWebContentWindowController(NotificationCenter* center)
    : m_center(center)
{
    PZ_LOG_ENTRY();
    m_isActive = true;
}

// Everything that could call back into this object is cut off before the widgets are deleted. The
// channel is a child of this object, so it goes later, in the QObject destructor.
PZWebContentWindowController::~PZWebContentWindowController()
{
    PZ_LOG_ENTRY();
    // The observers registered in windowDidLoad() capture this, so they must not outlive the
    // controller.
    m_center->removeObserver(this);
    if (m_queryStartTimer)
        m_queryStartTimer->stop();
    m_queryStartTimer.reset();
    // The field loses its focus as the window goes: that is no end of an edit.
    if (m_globalSearchbar)
        m_globalSearchbar->removeEventFilter(this);
    // The banner is detached first, so that taking it down cannot report a finished search to a
    // controller that is half destroyed.
    if (m_searchBanner)
        m_searchBanner->setDelegate(nullptr);
    m_searchBanner.reset();
    if (m_popupViewController)
        m_popupViewController->setDelegate(nullptr);
    m_modalOverlayController.reset();
    // The QPointer is null if the pop-up has already been destroyed, and deleting null does
    // nothing.
    delete m_popupViewController.data();
    // Takes the child widgets with it: the toolbar, the search field, the web view and the page
    // that the view owns.
    delete m_window;
    delete m_scriptObject;
}

QWidget* PZWebContentWindowController::window() const
{
    return m_window;
}

bool PZWebContentWindowController::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

// A null m_window marks the first call, so the widgets are built once and later calls only bring
// the same window forward.
void PZWebContentWindowController::showWindow()
{
    if (!m_window)
        windowDidLoad();
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Builds the whole window in an order that matters: views, toolbar, bridge, page signals, then
// network observers. The later steps and the slots use members set by the earlier ones without
// checking them for null.
void PZWebContentWindowController::windowDidLoad()
{
    PZ_LOG_ENTRY();
    m_window = new PZWebContentWindow(this);
    m_window->setWindowTitle(kTitle);
    m_window->resize(1100, 800);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Keeps the window within a low screen. At a height of 768 the limit is 688, so the 800
        // set above becomes 688; at 1080 the limit is 1000 and 800 stays.
        const int limit = screen->geometry().height() - 80;
        if (m_window->height() > limit)
            m_window->resize(m_window->width(), limit);
    }

    m_contentView = new PZView(m_window);
    m_contentView->setBackgroundColor(QColor::fromRgbF(0.96f, 0.96f, 0.96f, 1.0f));
    auto* grid = new QGridLayout(m_contentView);
    grid->setContentsMargins(0, 0, 0, 0);

    // The web view, the warning and the spinner share one grid cell. Qt stacks later siblings
    // above earlier ones, so this order of creation puts the warning over the page and the spinner
    // over both.
    m_webView = new QWebEngineView(m_contentView);
    m_page = new PZWebPage(m_webView);
    m_webView->setPage(m_page);
    grid->addWidget(m_webView, 0, 0);

    m_networkWarnningView = new QWidget(m_contentView);
    auto* warning = new QVBoxLayout(m_networkWarnningView);
    warning->addStretch();
    m_networkWarnningTextField = new QLabel(m_networkWarnningView);
    m_networkWarnningSubTextField = new QLabel(m_networkWarnningView);
    for (QLabel* label : {m_networkWarnningTextField, m_networkWarnningSubTextField}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        warning->addWidget(label);
    }
    QFont big = m_networkWarnningTextField->font();
    // Scales the style's own font instead of fixing a size: a 10 point label becomes 16 points.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_networkWarnningTextField->setFont(big);
    warning->addStretch();
    m_networkWarnningView->setAutoFillBackground(true);
    grid->addWidget(m_networkWarnningView, 0, 0);

    m_loadProgressIndicator = new PZSpinningIndicatorView(m_contentView);
    m_loadProgressIndicator->setFixedSize(32, 32);
    grid->addWidget(m_loadProgressIndicator, 0, 0, Qt::AlignCenter);
    m_window->setCentralWidget(m_contentView);

    buildToolbar();
    // Needs the label that buildToolbar() has just made. The title stays empty until the page
    // first reports one.
    m_toolbarTitleField->clear();

    // The bridge: one script object per window, given only to the service's pages.
    m_scriptObject = new PZWebScriptObject(this);
    // The channel exposes the script object under the name the bridge scripts use. The page gets
    // both the channel and the service's origin before any script is inserted or any load can
    // start.
    m_channel = new QWebChannel(this);
    m_channel->registerObject(PZWebBridgeScript::kObjectName, m_scriptObject);
    const QString origin = PZWebPage::originOf(QUrl(Bundle::serviceBaseURL()));
    m_page->setBridge(m_channel, origin);
    // The bridge is split over two script worlds. This part, built with the channel library, runs
    // in the application world, whose variables the page's own scripts cannot see.
    QWebEngineScript install;
    install.setName(QStringLiteral("PZNAtiveBridge"));
    install.setInjectionPoint(QWebEngineScript::DocumentCreation);
    install.setWorldId(QWebEngineScript::ApplicationWorld);
    install.setRunsOnSubFrames(false);
    install.setSourceCode(PZWebBridgeScript::installScript(origin, PZWebBridgeScript::channelLibrary()));
    m_page->scripts().insert(install);
    // This part runs in the main world, where the page's scripts can see what it defines. Document
    // creation puts it ahead of the page's own scripts, and like the first part it is kept out of
    // subframes.
    QWebEngineScript object;
    object.setName(QStringLiteral("PZNAtive"));
    object.setInjectionPoint(QWebEngineScript::DocumentCreation);
    object.setWorldId(QWebEngineScript::MainWorld);
    object.setRunsOnSubFrames(false);
    object.setSourceCode(PZWebBridgeScript::pageObjectScript(origin));
    m_page->scripts().insert(object);

    connect(m_page, &QWebEnginePage::loadStarted, this, &PZWebContentWindowController::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &PZWebContentWindowController::onLoadFinished);
    connect(m_page, &QWebEnginePage::titleChanged, this, &PZWebContentWindowController::onTitleChanged);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &PZWebContentWindowController::onNewWindowRequested);

    // The window starts in the loading state, with the spinner turning even before a load is
    // requested; onLoadFinished() is what stops it.
    m_networkWarnningView->hide();
    m_loadProgressIndicator->show();
    m_loadProgressIndicator->startAnimation();

    m_networkWarnningTextField->setText(localizedString(QStringLiteral("You Are Not Connected to the Internet")));
    m_networkWarnningSubTextField->setText(
        localizedString(QStringLiteral("This page can't be displayed beacuse your computer is currently offline")));

    // Showing and dismissing pop-ups needs this controller, and pop-ups come only from page
    // signals, which cannot arrive before a load.
    m_modalOverlayController = std::make_unique<PZModalOverlayController>(m_center);
    NotificationCenter* center = m_center;
    // Registered last, because a network report shows or hides the views made above. The
    // destructor removes both observers.
    center->addObserver(this, QStringLiteral("kNetworkDisconnectedNotification"),
                        [this](const Notification&) { onNetworkDisconnected(); });
    center->addObserver(this, QStringLiteral("kNetworkConnectedNotification"),
                        [this](const Notification&) { onNetworkConnected(); });
}

// Creates the controls from left to right. The segment numbers given here are the ones the click
// handlers switch on, so labels and handlers must be changed together.
void PZWebContentWindowController::buildToolbar()
{
    m_toolbar = new QToolBar(m_window);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // QMainWindow offers this action in its context menu; hiding it keeps the user from switching
    // the toolbar off there, so that setShowToolbar() decides.
    m_toolbar->toggleViewAction()->setVisible(false);

    m_actionsSegmentedControl = new PZSegmentedControl(3, m_toolbar);
    m_actionsSegmentedControl->setLabel(0, localizedString(QStringLiteral("Upload File")));
    m_actionsSegmentedControl->setLabel(1, localizedString(QStringLiteral("Record Screen")));
    m_actionsSegmentedControl->setLabel(2, localizedString(QStringLiteral("Clip Screen")));
    connect(m_actionsSegmentedControl, &PZSegmentedControl::clicked, this,
            &PZWebContentWindowController::actionsSegmentedControlClicked);
    m_toolbar->addWidget(m_actionsSegmentedControl);

    m_refreshSegmentedControl = new PZSegmentedControl(1, m_toolbar);
    m_refreshSegmentedControl->setLabel(0, localizedString(QStringLiteral("Reload")));
    connect(m_refreshSegmentedControl, &PZSegmentedControl::clicked, this,
            &PZWebContentWindowController::refreshSegmentedControlClicked);
    m_toolbar->addWidget(m_refreshSegmentedControl);

    m_toolbarTitleField = new QLabel(m_toolbar);
    m_toolbarTitleField->setTextFormat(Qt::PlainText);
    m_toolbarTitleField->setAlignment(Qt::AlignCenter);
    // The title takes all the spare width, which pushes the mention control and the search field
    // to the right edge.
    m_toolbarTitleField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(m_toolbarTitleField);

    m_mentionSegmentedControl = new PZSegmentedControl(3, m_toolbar);
    m_mentionSegmentedControl->setLabel(0, localizedString(QStringLiteral("My To-Dos")));
    m_mentionSegmentedControl->setLabel(1, localizedString(QStringLiteral("Mentions")));
    m_mentionSegmentedControl->setLabel(2, localizedString(QStringLiteral("Favorites")));
    // The images for closed lists. jsPostMessage() swaps them on the same segments, 1 for mentions
    // and 2 for favorites, when the page reports a list opened or closed.
    m_mentionSegmentedControl->setImage(1, QStringLiteral("mention"));
    m_mentionSegmentedControl->setImage(2, QStringLiteral("star"));
    connect(m_mentionSegmentedControl, &PZSegmentedControl::clicked, this,
            &PZWebContentWindowController::mentionSegmentedControlClicked);
    m_toolbar->addWidget(m_mentionSegmentedControl);

    m_globalSearchbar = new PZSearchField(m_center, m_toolbar);
    m_globalSearchbar->setPlaceholderText(localizedString(QStringLiteral("Search")));
    m_globalSearchbar->setFixedWidth(220);
    connect(m_globalSearchbar, &QLineEdit::textEdited, this, &PZWebContentWindowController::onSearchTextChanged);
    connect(m_globalSearchbar, &QLineEdit::returnPressed, this, &PZWebContentWindowController::startNewSearchQuery);
    // Leaving the field ends the edit. Qt reports that end only when the text
    // changed since the last Return, so the focus itself is watched.
    m_globalSearchbar->installEventFilter(this);
    m_toolbar->addWidget(m_globalSearchbar);

    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Applies a choice made through setShowToolbar() before the toolbar existed.
    m_toolbar->setVisible(m_showToolbar);
}

void PZWebContentWindowController::setShowToolbar(bool show)
{
    m_showToolbar = show;
    if (m_toolbar)
        m_toolbar->setVisible(show);
}

// Drops the stored text of an earlier request, or writeStorage() would put it into the new page
// once that has loaded.
void PZWebContentWindowController::loadPageWithUrl(const QString& url)
{
    m_storage.clear();
    m_storage = QString();
    if (m_webView)
        m_webView->load(QUrl(url));
}

// The storage text is only remembered here and written after the load succeeds. The window must
// have been built first: without a web view the text is kept but the request is not.
void PZWebContentWindowController::loadPageWithURLRequest(const QUrl& request, const QString& storage)
{
    m_storage = storage;
    if (m_webView)
        m_webView->load(request);
}

// Asks the page to move by running a script in it, where loadPageWithUrl() starts a load from
// outside. The stored text is therefore left alone, and nothing happens while there is no page.
void PZWebContentWindowController::redirectToUrl(const QString& url)
{
    PZ_LOG("url = %@", PZWebRoutes::logForm(url));
    runScript(PZWebBridgeScript::redirectScript(url));
}

void PZWebContentWindowController::reload()
{
    if (m_webView)
        m_webView->reload();
}

// A window that was never built has nobody to send the close event, so the close path is run from
// here. Either way the delegate hears of it once.
void PZWebContentWindowController::close()
{
    if (m_window)
        m_window->closeWithoutAsking();
    else
        windowWillClose();
}

// Silences the page without destroying it: the page and its view live on until the window is
// deleted. Does nothing more than dismiss a pop-up when no page was made.
void PZWebContentWindowController::closePage()
{
    PZ_LOG_ENTRY();
    if (m_popupViewController && m_modalOverlayController)
        m_modalOverlayController->dismissViewControllerAnimated(false, nullptr);
    if (!m_page)
        return;
    m_page->triggerAction(QWebEnginePage::Stop);
    // From here on no page signal reaches this object, so a late loadFinished from the stopped
    // load changes no state and emits nothing.
    disconnect(m_page, nullptr, this, nullptr);
    m_page->setBridge(nullptr, QString());
    m_page->setWebChannel(nullptr);
}

void PZWebContentWindowController::orderOut()
{
    if (m_window)
        m_window->hide();
}

void PZWebContentWindowController::miniaturize()
{
    if (m_window)
        m_window->showMinimized();
}

void PZWebContentWindowController::deminiaturize()
{
    if (m_window && m_window->isMinimized())
        m_window->showNormal();
}

void PZWebContentWindowController::makeKeyAndOrderFront()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

// Page loading.

void PZWebContentWindowController::onLoadStarted()
{
    m_loadProgressIndicator->show();
    m_loadProgressIndicator->startAnimation();
}

// The outcome is kept in m_lastLoadFailed, which onNetworkConnected() reads to decide whether the
// page must be fetched again.
void PZWebContentWindowController::onLoadFinished(bool ok)
{
    m_loadProgressIndicator->stopAnimation();
    m_loadProgressIndicator->hide();
    m_lastLoadFailed = !ok;
    if (!ok) {
        PZ_LOG("error=%@", QStringLiteral("the page did not load"));
        emit pageLoadFinished(false);
        return;
    }
    m_pageLoaded = true;
    m_webView->show();
    // Scripts run in the document that is current, so the storage can be written only now. It is
    // sent before the signal, so whatever a listener runs in the page comes after it.
    writeStorage();
    emit pageLoadFinished(true);
}

void PZWebContentWindowController::onTitleChanged()
{
    // The page's own title is never shown.
    if (!m_window)
        return;
    m_window->setWindowTitle(kTitle);
    m_toolbarTitleField->setText(kTitle);
}

// m_storage is not cleared after the write, so a reload or a later navigation in the same window
// writes it again.
void PZWebContentWindowController::writeStorage()
{
    if (!m_storage.isEmpty())
        runScript(PZWebBridgeScript::storageWriteScript(m_storage));
}

// The single way scripts without a result reach the page. Calls made before the page exists, and
// empty scripts, are dropped, so callers need no checks of their own.
void PZWebContentWindowController::runScript(const QString& script)
{
    if (m_page && !script.isEmpty())
        m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

// Windows the page opens.

void PZWebContentWindowController::onNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    PZ_LOG_ENTRY();
    const QUrl url = request.requestedUrl();
    // The web windows hold only the service's pages: anything else is the browser's.
    if (!PZWebOriginGuard::allows(url, PZWebOriginGuard::serviceOrigin())) {
        if (!PZWebOriginGuard::handOverToBrowser(url))
            PZ_LOG("a link of scheme %@ is not opened", url.scheme().toLower());
        return;
    }
    const QString text = url.toString();
    // Tested before the destination, so a meet link goes to the delegate even when a script asked
    // for a sized window. Both forms of the fragment count, with and without the slash.
    if (text.contains(QLatin1String("#mymeet")) || text.contains(QLatin1String("#/mymeet"))) {
        openMeetLink(url);
        return;
    }
    switch (request.destination()) {
    case QWebEngineNewWindowRequest::InNewWindow:
    case QWebEngineNewWindowRequest::InNewDialog:
        // A script opening a window with its own size: the pop-up.
        showPopUp(request);
        return;
    default:
        break;
    }
    // A link that leaves the web client: the default browser, web pages only.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        Workspace::openURL(url);
    else
        PZ_LOG("a link of scheme %@ is not opened", scheme);
}

// Hands the meet link to the delegate together with this page's storage. The page answers later,
// so the callback holds a QPointer and its own copy of the address, and checks both the controller
// and its delegate again.
void PZWebContentWindowController::openMeetLink(const QUrl& url)
{
    QPointer<PZWebContentWindowController> self(this);
    m_page->runJavaScript(PZWebBridgeScript::storageReadScript(), QWebEngineScript::MainWorld,
                          [self, url](const QVariant& value) {
                              if (!self || !self->m_delegate)
                                  return;
                              // A result that is not a string, such as null for a missing entry,
                              // is passed on as an empty string; the meet window is still asked
                              // for.
                              const QString storage = value.metaType().id() == QMetaType::QString ? value.toString()
                                                                                                  : QString();
                              self->m_delegate->webContentWindowControllerOpenMeetWindowWithRequestWithSessionStorage(
                                  self, url, storage);
                          });
}

void PZWebContentWindowController::showPopUp(QWebEngineNewWindowRequest& request)
{
    PZ_LOG_ENTRY();
    if (m_popupViewController) {
        // A second pop-up replaces the first.
        m_popupViewController->setDelegate(nullptr);
        // Without animation and with the old delegate already cleared, so the outgoing pop-up is
        // off the overlay before the new one is presented.
        m_modalOverlayController->dismissViewControllerAnimated(false, nullptr);
        m_popupViewController->deleteLater();
    }
    auto* popup = new PZWebPopUpViewController();
    m_popupViewController = popup;
    popup->setDelegate(this);
    // Leaves a margin of 40 on each side: a view of 1100 by 720 gives a pop-up of 1020 by 640.
    const QRect bounds = m_webView->rect().adjusted(40, 40, -40, -40);
    popup->resize(bounds.size());
    // The request is valid only while its signal is being handled, so the pop-up's page has to
    // take it before this method returns.
    request.openIn(popup->page());
    m_modalOverlayController->presentViewController(popup, m_window, true, nullptr);
}

// Ignores a pop-up that has been replaced. The current one is deleted only when its dismissal has
// finished, since the animation still shows it.
void PZWebContentWindowController::webPopUpViewControllerWillClose(PZWebPopUpViewController* controller)
{
    if (controller != m_popupViewController)
        return;
    QPointer<PZWebContentWindowController> self(this);
    m_modalOverlayController->dismissViewControllerAnimated(true, [self, controller] {
        // showPopUp() may have replaced this pop-up while it was fading, and then has already
        // scheduled its deletion. Comparing the pointers keeps the new pop-up in place.
        if (!self || self->m_popupViewController != controller)
            return;
        self->m_popupViewController = nullptr;
        controller->deleteLater();
    });
}

// The bridge.

void PZWebContentWindowController::consoleLog(const QString& message, const QString&, const QString&)
{
    // What the page prints may carry what it shows the user: only its size is logged.
    PZ_LOG("JSConsoleLog: %d characters", int(message.size()));
}

void PZWebContentWindowController::consoleError(const QString& message, const QString&, const QString&)
{
    PZ_LOG("JSConsoleError: %d characters", int(message.size()));
}

void PZWebContentWindowController::consoleDebug(const QString& message, const QString&, const QString&)
{
    PZ_LOG("JSConsoleDebug: %d characters", int(message.size()));
}

void PZWebContentWindowController::consoleInfo(const QString& message, const QString&, const QString&)
{
    PZ_LOG("JSConsoleInfo: %d characters", int(message.size()));
}

void PZWebContentWindowController::jsException(const QString& message, const QString& url, int lineNumber)
{
    Q_UNUSED(message);
    PZ_LOG_ERROR("JSConsoleException: url=%@, lineNumber=%d", PZWebRoutes::logForm(url), lineNumber);
}

// Handles meet changes first, then the toolbar and clipboard actions. An argument that is not a
// string is dropped silently, one that does not parse is logged by its length, and an unlisted
// action is ignored.
void PZWebContentWindowController::jsPostMessage(const QVariant& argument)
{
    // The message carries session keys and copied text: only its action is logged.
    const PZWebPostMessage message = PZWebPostMessage::parse(argument);
    if (argument.metaType().id() != QMetaType::QString)
        return;
    if (!message.isValid()) {
        PZ_LOG("parse JSPostMessage failed: %d characters", int(argument.toString().size()));
        return;
    }
    PZ_LOG("parse JSPostMessage success: %@", message.actionName());

    using Action = PZWebPostMessage::Action;
    const int status = PZWebPostMessage::meetStatus(message.action());
    if (status >= 0) {
        // Status 0 or 1 means in a meet, 2 and above means out of it; a negative value is no meet
        // message. With status 1 the key is stored; with status 2 the stored key is cleared, yet
        // the delegate still receives the key from the message.
        const bool entering = status <= 1;
        m_isInMeet = entering;
        m_sessionKey = entering ? message.sessionKey() : QString();
        m_meetStatus = unsigned(status);
        if (m_delegate)
            m_delegate->webContentWindowControllerMeetStatusChangeSessionKey(this, unsigned(status),
                                                                             message.sessionKey());
        return;
    }
    switch (message.action()) {
    case Action::RequestCopyText:
        // A message without text leaves the user's clipboard as it was.
        if (!message.text().isEmpty()) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(message.text());
        }
        break;
    case Action::FavoriteListShown:
        // The flag follows what the page reports and not the click. A click on a closed list sends
        // showFavorite; only when the page answers that the list is shown does the star turn
        // yellow and the next click send hideFavorite.
        m_isFavoriteOpen = true;
        if (m_mentionSegmentedControl)
            m_mentionSegmentedControl->setImage(2, QStringLiteral("star_yellow"));
        break;
    case Action::FavoriteListHidden:
        m_isFavoriteOpen = false;
        if (m_mentionSegmentedControl)
            m_mentionSegmentedControl->setImage(2, QStringLiteral("star"));
        break;
    case Action::MentionListShown:
        m_isMentionOpen = true;
        if (m_mentionSegmentedControl)
            m_mentionSegmentedControl->setImage(1, QStringLiteral("mention_blue"));
        break;
    case Action::MentionListHidden:
        m_isMentionOpen = false;
        if (m_mentionSegmentedControl)
            m_mentionSegmentedControl->setImage(1, QStringLiteral("mention"));
        break;
    default:
        break;
    }
}

void PZWebContentWindowController::fireJsWindowVisibilityChangeEvent(bool visible)
{
    runScript(PZWebBridgeScript::windowVisibilityScript(visible));
}

void PZWebContentWindowController::fireJSAgentNativeActionEvent(const QString& action)
{
    runScript(PZWebBridgeScript::nativeActionScript(action));
}

// Window events.

bool PZWebContentWindowController::windowShouldClose()
{
    if (!m_delegate)
        return true;
    return m_delegate->webContentWindowControllerShouldCloseWinodow(this);
}

// Reached from a close event or directly from a close without a visible window. The flag lets only
// the first call through, so the delegate is never told twice.
void PZWebContentWindowController::windowWillClose()
{
    if (m_closed)
        return;
    m_closed = true;
    PZ_LOG_ENTRY();
    if (m_searchBanner)
        m_searchBanner->dismissBanner();
    closePage();
    // Told last, when the banner is down and the page is silent; no member is used after this
    // call.
    if (m_delegate)
        m_delegate->webContentWindowControllerWillCloseWinodow(this);
}

void PZWebContentWindowController::windowDidBecomeKey()
{
    PZ_LOG_ENTRY();
    tellPageWindowVisibility(true);
    if (m_delegate)
        m_delegate->webContentWindowControllerWillDidBecomeKey(this);
}

void PZWebContentWindowController::windowDidResignKey()
{
    tellPageWindowVisibility(false);
}

// Reports each change once and delays only the loss. Focus lost at 0 ms and regained at 120 ms
// stops the 200 ms timer, and since the page was last told true, nothing is sent. If the loss
// lasts, false is sent at 200 ms and the next gain sends true at once.
void PZWebContentWindowController::tellPageWindowVisibility(bool visible)
{
    // The loss of the key is told once it has held a moment: a window that
    // gets it back at once (through XWayland a tiling compositor activates
    // our pop-ups as they map) was never out of the user's sight.
    if (!m_visibilityTimer) {
        m_visibilityTimer = std::make_unique<QTimer>();
        m_visibilityTimer->setSingleShot(true);
        m_visibilityTimer->setInterval(kKeySettleMs);
        connect(m_visibilityTimer.get(), &QTimer::timeout, this, [this] {
            // m_toldVisible is empty until the first report. An empty optional equals neither true
            // nor false, so the first state is sent whichever it is.
            if (m_toldVisible == false)
                return;
            m_toldVisible = false;
            fireJsWindowVisibilityChangeEvent(false);
        });
    }
    if (!visible) {
        m_visibilityTimer->start();
        return;
    }
    m_visibilityTimer->stop();
    if (m_toldVisible == true)
        return;
    m_toldVisible = true;
    fireJsWindowVisibilityChangeEvent(true);
}

// Toolbar.

void PZWebContentWindowController::actionsSegmentedControlClicked(int segment)
{
    if (!m_actionsDelegate)
        return;
    if (segment == 0)
        m_actionsDelegate->webContentWindowControllerUploadFile(this);
    else if (segment == 1)
        m_actionsDelegate->webContentWindowControllerRecordScreen(this);
    else
        m_actionsDelegate->webContentWindowControllerClipRectangleScreen(this);
}

void PZWebContentWindowController::refreshSegmentedControlClicked(int)
{
    reload();
}

// Segment 0 only jumps, while 1 and 2 are toggles whose direction comes from the state the page
// last reported.
void PZWebContentWindowController::mentionSegmentedControlClicked(int segment)
{
    if (segment == 0)
        fireJSAgentNativeActionEvent(QStringLiteral("jumpMyTodo"));
    else if (segment == 1)
        fireJSAgentNativeActionEvent(m_isMentionOpen ? QStringLiteral("hideMention") : QStringLiteral("showMention"));
    else if (segment == 2)
        fireJSAgentNativeActionEvent(m_isFavoriteOpen ? QStringLiteral("hideFavorite") : QStringLiteral("showFavorite"));
}

// Network.

void PZWebContentWindowController::onNetworkDisconnected()
{
    m_offline = true;
    if (m_webView)
        m_webView->hide();
    if (m_networkWarnningView)
        m_networkWarnningView->show();
}

void PZWebContentWindowController::onNetworkConnected()
{
    // Read before it is cleared. A connected report with no disconnect before it never reloads,
    // and neither does a return to a page that had loaded.
    const bool wasOffline = m_offline;
    m_offline = false;
    if (m_webView)
        m_webView->show();
    if (m_networkWarnningView)
        m_networkWarnningView->hide();
    // The page keeps its state; only a page whose load failed is fetched again,
    // or the user would be left with nothing to see.
    if (wasOffline && m_lastLoadFailed)
        reload();
}

// Search.

void PZWebContentWindowController::onSearchTextChanged()
{
    if (!m_searchBanner) {
        // The actions delegate and the source maker are handed over only here, so they have to be
        // set before the first edit; later changes do not reach this banner.
        m_searchBanner = std::make_unique<PZGlobalSearchResultBannerController>(this, m_searchActionsDelegate);
        m_searchBanner->setSourceMaker(m_searchSourceMaker);
    }
    if (!m_queryStartTimer) {
        m_queryStartTimer = std::make_unique<QTimer>();
        m_queryStartTimer->setSingleShot(true);
        connect(m_queryStartTimer.get(), &QTimer::timeout, this, &PZWebContentWindowController::startNewSearchQuery);
    }
    // Starting a running timer restarts it. Keys at 0, 200 and 400 ms therefore give one query, at
    // 900 ms.
    m_queryStartTimer->start(kSearchDelayMs);
}

// Decides whether losing the focus ends the search. Moving to another widget, by mouse or Tab,
// ends it at once; losing the whole window is judged after a short wait. The event is always
// passed on, so the field still handles it.
bool PZWebContentWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_globalSearchbar && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason) {
            // Through XWayland a tiling compositor activates the banner as it
            // maps and so takes the X focus from this window, though its keys
            // still come to our windows: the field's window takes it back.
            // Asked a moment later, when the window manager has said which
            // window it made active.
            QTimer::singleShot(kFocusSettleMs, this, [this, field = QPointer<QWidget>(m_globalSearchbar)] {
                // The field may have been destroyed or have regained the focus during the wait,
                // and in both cases the edit is not over.
                if (!field || field != m_globalSearchbar || field->hasFocus())
                    return;
                const QWidget* banner = m_searchBanner && m_searchBanner->isBannerVisible() ? m_searchBanner->window() : nullptr;
                // Only a visible banner that is now the active window counts as our own doing. Any
                // other active window means the user has left, and the search ends.
                if (banner && WindowSystem::activeWindow() == banner->winId()) {
                    WindowSystem::setInputFocus(field->window()->winId());
                    return;
                }
                onSearchEditingFinished();
            });
        } else if (reason != Qt::PopupFocusReason) {
            // A menu or completer popping up keeps the edit going.
            onSearchEditingFinished();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Stops the timer first, or a query still waiting would bring the banner back after the user has
// left the field.
void PZWebContentWindowController::onSearchEditingFinished()
{
    if (m_queryStartTimer)
        m_queryStartTimer->stop();
    if (m_searchBanner)
        m_searchBanner->dismissBanner();
    // Called directly to take the spinner off the field even if a search was still running. The
    // argument may be null, which is fine because the method does not use it.
    globalSearchResultBannerControllerDidFinishedSearch(m_searchBanner.get());
}

void PZWebContentWindowController::startNewSearchQuery()
{
    // Return can come before the delay is over; stopping the timer keeps the same text from being
    // searched a second time.
    if (m_queryStartTimer)
        m_queryStartTimer->stop();
    // Return in a field that was never edited finds no banner, and there is nothing to search.
    if (!m_searchBanner || !m_globalSearchbar)
        return;
    const QString text = m_globalSearchbar->text();
    if (text.isEmpty()) {
        m_searchBanner->dismissBanner();
        return;
    }
    // Presented before the search starts and only over a visible window. A banner already on
    // screen is reused for the new text.
    if (!m_searchBanner->isBannerVisible() && isWindowVisible())
        m_searchBanner->presentBannerForSearchField(m_globalSearchbar);
    m_searchBanner->searchContentForKey(text);
}

void PZWebContentWindowController::globalSearchResultBannerControllerDidStartedSearch(PZGlobalSearchResultBannerController*)
{
    if (m_globalSearchbar)
        SearchFieldSpinner::showProgressIndicator(m_globalSearchbar);
}

void PZWebContentWindowController::globalSearchResultBannerControllerDidFinishedSearch(PZGlobalSearchResultBannerController*)
{
    if (m_globalSearchbar)
        SearchFieldSpinner::hideProgressIndicator(m_globalSearchbar);
}
