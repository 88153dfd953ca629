/*
 * Shows, places and hides the window holding a search's results. The first
 * presentBannerForSearchField() builds the window and its result view, and later calls reuse both;
 * keys sent before that go nowhere. The view reports its content height back here, and
 * resizeWindowForContentHeight() turns it into a frame under the field. Event filters on the
 * parent window and the application, put on when presenting and taken off by dismissBanner(), make
 * the banner follow moves. While m_parentWindowTracking is set, reported heights are held in
 * m_pendingHeight until endParentTracking().
 */
#include "Search/PZGlobalSearchResultBannerController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Search/PZGlobalSearchResultBannerControllerDelegate.h"
#include "Search/PZGlobalSearchResultBannerGeometry.h"
#include "Search/PZGlobalSearchResultBannerWindow.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kDragQuietMs = 300;
}

PZGlobalSearchResultBannerController::PZGlobalSearchResultBannerController(
    PZGlobalSearchResultBannerControllerDelegate* delegate,
    PZGlobalSearchResultViewControllerActionDelegate* actionDelegate, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_actionDelegate(actionDelegate)
{
    m_dragEnd.setSingleShot(true);
    m_dragEnd.setInterval(kDragQuietMs);
    connect(&m_dragEnd, &QTimer::timeout, this, &PZGlobalSearchResultBannerController::endParentTracking);
}

PZGlobalSearchResultBannerController::~PZGlobalSearchResultBannerController()
{
    PZ_LOG_ENTRY();
    qApp->removeEventFilter(this);
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    // The view goes with the window deleted below; clearing its UI delegate first keeps it from
    // calling into a controller that is being destroyed.
    if (m_resultTableViewController)
        m_resultTableViewController->setUIDelegate(nullptr);
    // The window is a child of the parent window, not of this controller. If the parent took it
    // along already, the QPointer is null and the delete does nothing.
    delete m_window;
}

void PZGlobalSearchResultBannerController::setSourceMaker(PZGlobalSearchSourceMaker* maker)
{
    // Before the first presentation there is no view yet: the maker is only kept, and makeSource()
    // uses it when the view is built.
    m_sourceMaker = maker;
    if (m_resultTableViewController)
        m_resultTableViewController->setSource(makeSource());
}

std::unique_ptr<PZGlobalSearchSource> PZGlobalSearchResultBannerController::makeSource()
{
    if (m_sourceMaker)
        return m_sourceMaker->makeSearchSource();
    return std::make_unique<PZGlobalSearchSdkSource>();
}

bool PZGlobalSearchResultBannerController::isBannerVisible() const
{
    return m_window && m_window->isVisible();
}

QRect PZGlobalSearchResultBannerController::fieldRect() const
{
    if (!m_searchField)
        return {};
    return QRect(m_searchField->mapToGlobal(QPoint(0, 0)), m_searchField->size());
}

void PZGlobalSearchResultBannerController::presentBannerForSearchField(QWidget* field)
{
    // A banner already up stays with its field, even when another field is passed; it has to be
    // dismissed first.
    if (isBannerVisible() || !field)
        return;
    // The earlier field may sit in another window, whose moves must no longer steer this banner.
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    m_searchField = field;
    m_parentWindow = field->window();
    m_parentWindow->installEventFilter(this);
    qApp->installEventFilter(this);
    if (!m_window) {
        m_window = new PZGlobalSearchResultBannerWindow(m_parentWindow);
        m_resultTableViewController = new PZGlobalSearchResultViewController(makeSource(), m_actionDelegate, this, m_window);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->addWidget(m_resultTableViewController);
        m_height = int(PZGlobalSearchResultViewController::kEmptyHeight);
    } else if (m_window->parentWidget() != m_parentWindow) {
        // setParent() without flags would turn the tool window into a plain child inside the
        // parent. Reparenting also hides it, so show() has to come after.
        m_window->setParent(m_parentWindow, m_window->windowFlags());
    }
    resizeWindowForContentHeight(m_height);
    m_window->show();
    m_window->raise();
}

void PZGlobalSearchResultBannerController::searchContentForKey(const QString& key)
{
    if (m_resultTableViewController)
        m_resultTableViewController->searchContentForKey(key);
    if (m_window && m_window->isVisible())
        m_window->raise();
}

void PZGlobalSearchResultBannerController::dismissBanner()
{
    PZ_LOG_ENTRY();
    if (!isBannerVisible())
        return;
    PZ_LOG("isBannerVisible");
    // A drag cut short leaves nothing behind: a held-back height or a late timeout would otherwise
    // reach the next presentation.
    m_parentWindowTracking = false;
    m_dragEnd.stop();
    m_pendingHeight.reset();
    qApp->removeEventFilter(this);
    if (m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    if (m_delegate)
        m_delegate->globalSearchResultBannerControllerDidFinishedSearch(this);
    m_window->hide();
    m_resultTableViewController->cleanup();
}

void PZGlobalSearchResultBannerController::resizeWindowForContentHeight(int height)
{
    if (!m_window || height <= 0)
        return;
    // Kept even when no frame fits, since later moves and resizes of the parent place the banner
    // from it. It excludes the layout's margins: content of 200 with margins of 4 and 4 asks for a
    // window of 208.
    m_height = height;
    QScreen* screen = m_searchField ? m_searchField->screen() : nullptr;
    const QRect area = screen ? screen->geometry() : QRect();
    const int frameExtra = m_window->layout() ? m_window->layout()->contentsMargins().top()
            + m_window->layout()->contentsMargins().bottom()
                                              : 0;
    if (const std::optional<QRect> frame = PZGlobalSearchResultBannerGeometry::bannerFrame(fieldRect(), height + frameExtra, area))
        m_window->setGeometry(*frame);
}

void PZGlobalSearchResultBannerController::endParentTracking()
{
    if (!m_parentWindowTracking)
        return;
    m_parentWindowTracking = false;
    m_dragEnd.stop();
    // The exchange empties the held-back height so that it counts once; of several reported during
    // a drag, the last wins. Without one the old height is still placed again, because the drag
    // only moved the banner and its new spot may leave less room below.
    if (const std::optional<int> height = std::exchange(m_pendingHeight, std::nullopt))
        resizeWindowForContentHeight(*height);
    else
        resizeWindowForContentHeight(m_height);
}

// While both filters are on, a Move or Resize of the parent window arrives twice, through the
// application and through the window itself, so handling it must bear repetition. Events are
// passed on, not consumed.
bool PZGlobalSearchResultBannerController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parentWindow) {
        switch (event->type()) {
        case QEvent::Move:
            // The first move starts a drag; the banner goes along at once.
            m_parentWindowTracking = true;
            // Each move restarts the timer: moves at 0, 100 and 250 ms end the drag at 550 ms
            // unless a button release does so sooner.
            m_dragEnd.start();
            if (m_window && m_window->isVisible()) {
                const QRect field = fieldRect();
                m_window->move(field.x(), field.y() + field.height() + PZGlobalSearchResultBannerGeometry::kGap);
            }
            break;
        case QEvent::Resize:
            resizeWindowForContentHeight(m_height);
            break;
        case QEvent::Hide:
            dismissBanner();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && m_parentWindowTracking
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        endParentTracking();
    }
    return QObject::eventFilter(watched, event);
}

void PZGlobalSearchResultBannerController::globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*,
                                                                                         double height)
{
    if (m_parentWindowTracking) {
        m_pendingHeight = int(height);
        return;
    }
    resizeWindowForContentHeight(int(height));
}

void PZGlobalSearchResultBannerController::globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*)
{
    if (m_delegate)
        m_delegate->globalSearchResultBannerControllerDidStartedSearch(this);
}

void PZGlobalSearchResultBannerController::globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*)
{
    if (m_delegate)
        m_delegate->globalSearchResultBannerControllerDidFinishedSearch(this);
}

void PZGlobalSearchResultBannerController::globalSearchResultViewControllerDidStopSearch(PZGlobalSearchResultViewController*)
{
    // The click is handled inside the table's own mouse handling: hide after it returns.
    QTimer::singleShot(0, this, [this] {
        // The timer's context is this controller, so the call is dropped if the controller is gone
        // by then.
        dismissBanner();
        if (m_delegate)
            m_delegate->globalSearchResultBannerControllerDidFinishedSearch(this);
    });
}
