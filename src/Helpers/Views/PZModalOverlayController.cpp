/*
 * Sets up the overlay, shows or closes it, and runs the matching completion when the overlay
 * reports back to it as delegate. Both completions are stored before the overlay is told to act,
 * so a report made during the call still finds them.
 */
#include "Helpers/Views/PZModalOverlayController.h"

PZModalOverlayController::PZModalOverlayController(NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_modalOverlay(new VQModalOverlay(center, this))
{
    m_modalOverlay->setDelegate(this);
}

PZModalOverlayController::~PZModalOverlayController()
{
    // Detached first, so that nothing the overlay does while being deleted can call back into this
    // half-destroyed object.
    m_modalOverlay->setDelegate(nullptr);
    delete m_modalOverlay;
}

void PZModalOverlayController::presentViewController(QWidget* viewController, QWidget* window, bool animated,
                                                     Completion completion)
{
    m_modalOverlay->setContentViewController(viewController);
    m_modalOverlay->setAnimates(animated);
    m_modalOverlay->setAnimationDirection(2);
    m_modalOverlay->setShouldOverlayTitleBar(false);
    m_modalOverlay->setShouldCloseWhenClickOnBackground(false);
    m_modalOverlay->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.6f));
    m_modalOverlayOpenCompletion = std::move(completion);
    m_modalOverlay->showInWindow(window);
}

void PZModalOverlayController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    m_modalOverlayCloseCompletion = std::move(completion);
    m_modalOverlay->setAnimates(animated);
    m_modalOverlay->close();
}

void PZModalOverlayController::modalOverlayDidShow(const Notification&)
{
    if (m_modalOverlayOpenCompletion)
        m_modalOverlayOpenCompletion();
}

void PZModalOverlayController::modalOverlayDidClose(const Notification&)
{
    // The content is released before the completion runs; a completion that presents another view
    // would otherwise have it cleared again.
    m_modalOverlay->setContentViewController(nullptr);
    if (m_modalOverlayCloseCompletion)
        m_modalOverlayCloseCompletion();
}
