/*
 * Runs the life of a modal layer: showInWindow() builds the layer, dimming view and container
 * inside the parent window and locks its size, and close() undoes this through tearDown(). With
 * animation, afterShow() and afterClose() are run by the finished signal; without it they are
 * called directly. m_shown turns true before the layer is built and false after it is torn down,
 * so it spans both transitions. The widgets are held in QPointers, because destroying the parent
 * window destroys the layer with it.
 */
#include "Helpers/Views/VQModalOverlay.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/VQModalWindow.h"
#include "Helpers/Views/VQOverlayView.h"

#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

// Both run in parallel, so a transition with a push lasts 400 ms and a plain fade 250 ms.
constexpr int kPushDurationMs = 400;
constexpr int kFadeDurationMs = 250;

}  // namespace

const QString VQModalOverlay::kWillShowNotification = QStringLiteral("VQModalOverlayWillShowNotification");
const QString VQModalOverlay::kDidShowNotification = QStringLiteral("VQModalOverlayDidShowNotification");
const QString VQModalOverlay::kWillCloseNotification = QStringLiteral("VQModalOverlayWillCloseNotification");
const QString VQModalOverlay::kDidCloseNotification = QStringLiteral("VQModalOverlayDidCloseNotification");

VQModalOverlay::VQModalOverlay(NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_center(center)
{
    // Makes the handler for one delegate method. The delegate is looked up when a notification
    // arrives, so it can be set, changed or cleared after construction.
    const auto forward = [this](void (VQModalOverlayDelegate::*step)(const Notification&)) {
        return [this, step](const Notification& note) {
            if (m_delegate)
                (m_delegate->*step)(note);
        };
    };
    center->addObserver(this, kWillShowNotification, forward(&VQModalOverlayDelegate::modalOverlayWillShow), this);
    center->addObserver(this, kDidShowNotification, forward(&VQModalOverlayDelegate::modalOverlayDidShow), this);
    center->addObserver(this, kWillCloseNotification, forward(&VQModalOverlayDelegate::modalOverlayWillClose), this);
    center->addObserver(this, kDidCloseNotification, forward(&VQModalOverlayDelegate::modalOverlayDidClose), this);
}

VQModalOverlay::~VQModalOverlay()
{
    m_center->removeObserver(this);
    // stop() does not emit finished(), so afterClose() will not run; tearDown() is called directly
    // instead.
    if (m_animation)
        m_animation->stop();
    tearDown();
}

void VQModalOverlay::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    if (m_overlayView)
        m_overlayView->setBackgroundColor(color);
}

void VQModalOverlay::setContentViewController(QWidget* view)
{
    if (view == m_contentViewController)
        return;
    QWidget* outgoing = m_contentViewController;
    m_contentViewController = view;
    if (!m_shown || !m_containerView)
        return;
    // Shown: the new view takes the old one's place and size in the container.
    const QSize size = outgoing ? outgoing->size() : m_containerView->size();
    if (outgoing && outgoing->parentWidget() == m_containerView) {
        outgoing->hide();
        outgoing->setParent(nullptr);
    }
    if (view) {
        // setParent() hides the view, hence the show() below. If the old view was 200 by 100 in a
        // 300 by 200 container, the new one gets that size at (50, 50).
        view->setParent(m_containerView);
        view->setGeometry(QRect(QPoint((m_containerView->width() - size.width()) / 2,
                                       (m_containerView->height() - size.height()) / 2),
                                size));
        view->show();
    }
}

// Directions outside 1 to 4 give a zero offset, so the content just fades. The swapped table and
// the final minus cancel out: for direction 1 and height 200, appearing picks side 1, (0, -200),
// while disappearing picks side 2, (0, 200), negated to (0, -200). The content thus leaves by the
// side it came from.
QPoint VQModalOverlay::transitionOffset(int direction, bool appearing, const QSize& size)
{
    // The side each push comes from: appearing 1 top, 2 bottom, 3 left, 4 right;
    // disappearing goes out the other way round.
    static const int appearFrom[] = {0, 1, 2, 3, 4};
    static const int disappearFrom[] = {0, 2, 1, 4, 3};
    if (direction < 1 || direction > 4)
        return {};
    const int from = appearing ? appearFrom[direction] : disappearFrom[direction];
    QPoint offset;
    switch (from) {
    case 1: offset = QPoint(0, -size.height()); break;
    case 2: offset = QPoint(0, size.height()); break;
    case 3: offset = QPoint(-size.width(), 0); break;
    default: offset = QPoint(size.width(), 0); break;
    }
    // A push from one side leaves the old content through the opposite side.
    return appearing ? offset : -offset;
}

// Takes the content's current position as its resting place, so the content must be placed before
// the call. The offset is the container's full width or height, and a container clips its
// children, so the content starts or ends out of sight.
QAbstractAnimation* VQModalOverlay::transition(bool appearing)
{
    auto* group = new QParallelAnimationGroup(this);
    auto* alpha = new QPropertyAnimation(m_modalWindow, "alphaValue", group);
    alpha->setDuration(kFadeDurationMs);
    alpha->setStartValue(appearing ? 0.0 : 1.0);
    alpha->setEndValue(appearing ? 1.0 : 0.0);
    group->addAnimation(alpha);
    QWidget* content = m_contentViewController;
    const QPoint offset = transitionOffset(m_animationDirection, appearing, m_containerView->size());
    if (content && !offset.isNull()) {
        auto* push = new QPropertyAnimation(content, "pos", group);
        push->setDuration(kPushDurationMs);
        push->setEasingCurve(QEasingCurve::InOutQuad);
        const QPoint rest = content->pos();
        push->setStartValue(appearing ? rest + offset : rest);
        push->setEndValue(appearing ? rest : rest + offset);
        group->addAnimation(push);
    }
    return group;
}

// Bad arguments are caught before the first notification and before state changes, so a failed
// call leaves the overlay as it was. When already shown, it returns true and ignores the given
// window.
bool VQModalOverlay::showInWindow(QWidget* window, QString* error)
{
    if (m_shown)
        return true;
    const auto fail = [error](const QString& reason) {
        PZ_LOG_ERROR("%@", reason);
        if (error)
            *error = reason;
        return false;
    };
    if (!window)
        return fail(QStringLiteral("window is nil"));
    if (!m_contentViewController)
        return fail(QStringLiteral("contentViewController is nil"));

    m_center->postNotificationName(kWillShowNotification, this);
    m_parentWindow = window;
    m_shown = true;

    // Equal limits mean a fixed size, which is left alone. Otherwise they are saved before
    // setFixedSize() overwrites both, for tearDown() to put back.
    m_parentWasResizable = window->minimumSize() != window->maximumSize();
    if (m_parentWasResizable) {
        m_parentMinimumSize = window->minimumSize();
        m_parentMaximumSize = window->maximumSize();
        window->setFixedSize(window->size());
    }
    if (m_modalWindow)
        m_modalWindow->hide();

    // The layer covers the window's content area.
    m_modalWindow = new VQModalWindow(window);
    m_modalWindow->setGeometry(window->rect());
    m_modalWindow->contentView()->setGeometry(m_modalWindow->rect());
    // Transparent before show(), so the layer does not flash up ahead of the fade.
    m_modalWindow->setAlphaValue(0);
    m_overlayView = new VQOverlayView(m_modalWindow->contentView());
    m_overlayView->setGeometry(m_shouldOverlayTitleBar ? m_modalWindow->contentView()->rect() : window->rect());
    m_overlayView->setBackgroundColor(m_backgroundColor);
    m_overlayView->setModalOverlay(this);

    QWidget* content = m_contentViewController;
    const QSize size = content->size();
    m_containerView = new QWidget(m_overlayView);
    // An 800 by 600 overlay and 300 by 200 content give (250, 200).
    m_containerView->setGeometry(int((m_overlayView->width() - size.width()) * 0.5),
                                 int((m_overlayView->height() - size.height()) * 0.5), size.width(), size.height());
    // Also shows the children made so far; the content joins later and needs its own show().
    m_modalWindow->show();
    m_modalWindow->raise();

    content->setParent(m_containerView);
    content->move(0, 0);
    content->show();
    if (m_animates) {
        m_animation = transition(true);
        connect(m_animation, &QAbstractAnimation::finished, this, &VQModalOverlay::afterShow);
        m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_modalWindow->setAlphaValue(1);
        afterShow();
    }
    return true;
}

void VQModalOverlay::afterShow()
{
    m_center->postNotificationName(kDidShowNotification, this);
    if (m_modalWindow)
        m_modalWindow->makeKey();
}

void VQModalOverlay::close()
{
    if (!m_shown)
        return;
    m_center->postNotificationName(kWillCloseNotification, this);
    // A show interrupted here never reaches afterShow(), so its did-show notification is not
    // posted.
    if (m_animation)
        m_animation->stop();
    // If the layer died with its parent window there is nothing to animate, and closing finishes
    // at once.
    if (m_animates && m_modalWindow && m_containerView) {
        m_animation = transition(false);
        connect(m_animation, &QAbstractAnimation::finished, this, &VQModalOverlay::afterClose);
        m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        afterClose();
    }
}

void VQModalOverlay::tearDown()
{
    // The content is the caller's: take it out before the layer goes.
    if (m_contentViewController && m_containerView && m_contentViewController->parentWidget() == m_containerView) {
        m_contentViewController->hide();
        m_contentViewController->setParent(nullptr);
    }
    if (m_modalWindow) {
        m_modalWindow->hide();
        // Deferred, because a background click can lead here from the overlay view's own mouse
        // handler, and that view is a descendant of this layer.
        m_modalWindow->deleteLater();
    }
    m_modalWindow.clear();
    m_overlayView.clear();
    m_containerView.clear();
    if (m_parentWindow && m_parentWasResizable) {
        m_parentWindow->setMinimumSize(m_parentMinimumSize);
        m_parentWindow->setMaximumSize(m_parentMaximumSize);
    }
    m_parentWasResizable = false;
}

// m_shown is cleared before posting, so an observer can show the overlay again.
void VQModalOverlay::afterClose()
{
    tearDown();
    m_shown = false;
    m_center->postNotificationName(kDidCloseNotification, this);
}

void VQModalOverlay::performClose(QObject*)
{
    if (m_delegate && !m_delegate->modalOverlayShouldClose(this))
        return;
    close();
}
