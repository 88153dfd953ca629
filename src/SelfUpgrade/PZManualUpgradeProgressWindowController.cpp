/*
 * Assembles the window of a manual check from the view controller's panel and a close button laid
 * over it, then fades it in and out. Messages and the indicator are passed on to the view
 * controller, while visibility, opacity and the button are handled here. The window is built once,
 * centred and fully transparent, so showWindowWithAnimation() has to run before it can be seen.
 */
#include "SelfUpgrade/PZManualUpgradeProgressWindowController.h"

#include "SelfUpgrade/PZManualUpgradeProgressViewController.h"
#include "SelfUpgrade/PZManualUpgradeProgressWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

PZManualUpgradeProgressWindowController::PZManualUpgradeProgressWindowController()
    : m_viewController(std::make_unique<PZManualUpgradeProgressViewController>())
{
    m_window = new PZManualUpgradeProgressWindow;
    QWidget* view = m_viewController->view();
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the view a child of the window, so deleting the window deletes the view and
    // the button on it.
    layout->addWidget(view);
    m_window->setFixedSize(view->size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), view->size());
        // On a 1920 by 1080 screen at the origin, a panel of 300 by 120 gets its top left corner
        // at (810, 480).
        frame.moveCenter(screen->geometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->setWindowOpacity(0);

    // A child of the view but not in its layout, so it keeps the fixed corner position set below.
    m_closeButton = new QToolButton(view);
    m_closeButton->setIcon(view->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->adjustSize();
    m_closeButton->move(kCloseButtonInset, kCloseButtonInset);
    m_closeButton->hide();
    m_closeButton->installEventFilter(this);
    connect(m_closeButton, &QToolButton::clicked, this, &PZManualUpgradeProgressWindowController::closeButtonClick);
}

PZManualUpgradeProgressWindowController::~PZManualUpgradeProgressWindowController()
{
    // The window holds the view; the view controller does not own it.
    delete m_window;
}

void PZManualUpgradeProgressWindowController::showWindowWithAnimation()
{
    m_window->show();
    m_window->raise();
    // No start value is given, so the fade begins at the current opacity.
    auto* fade = new QPropertyAnimation(m_window, "windowOpacity", m_window);
    fade->setDuration(kFadeMs);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZManualUpgradeProgressWindowController::closeWindowWithAnimation()
{
    auto* fade = new QPropertyAnimation(m_window, "windowOpacity", m_window);
    fade->setDuration(kFadeMs);
    fade->setEndValue(0.0);
    // Closing waits for the end of the fade; closing at once would hide the window before it could
    // be seen fading.
    connect(fade, &QPropertyAnimation::finished, m_window, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZManualUpgradeProgressWindowController::showMessage(const QString& text)
{
    m_viewController->showMessage(text);
}

void PZManualUpgradeProgressWindowController::stopIndicator()
{
    m_viewController->stopIndicator();
}

void PZManualUpgradeProgressWindowController::enableCloseButton(bool enable)
{
    m_closeButton->setVisible(enable);
    // Lifts the button above its siblings in the view so that they can't cover it.
    m_closeButton->raise();
}

bool PZManualUpgradeProgressWindowController::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

void PZManualUpgradeProgressWindowController::closeButtonClick()
{
    m_window->close();
}

void PZManualUpgradeProgressWindowController::setCloseButtonHighlighted(bool on)
{
    m_closeButtonHighlighted = on;
    // An auto-raise button draws its frame only under the pointer; turning that off keeps the
    // frame drawn while highlighted.
    m_closeButton->setAutoRaise(!on);
    m_closeButton->update();
}

bool PZManualUpgradeProgressWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_closeButton) {
        if (event->type() == QEvent::Enter)
            setCloseButtonHighlighted(true);
        else if (event->type() == QEvent::Leave)
            setCloseButtonHighlighted(false);
    }
    // The event is only observed here and passed on, so the button still does its own enter and
    // leave handling.
    return QObject::eventFilter(watched, event);
}
