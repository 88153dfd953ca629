/*
 * Builds the sign-in window once, in the constructor, with the view filling it and a close button
 * on top, then hands later calls on to the window or the view. Hiding keeps the form; giving back
 * the native window is a separate step that has to follow the hiding.
 */
#include "App/PZUserStoryWindowController.h"

#include "App/PZUserStoryViewController.h"
#include "App/PZUserStoryWindow.h"
#include "Helpers/Utilities/PZLogTrace.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {
// The style sheet's 7px radius is half of this size, which makes the button a circle; change both
// together.
constexpr int kCloseButtonSize = 14;
constexpr int kCloseButtonInset = 6;
}

PZUserStoryWindowController::PZUserStoryWindowController(QObject* parent)
    : QObject(parent)
{
    // Made without a parent to be a top-level window, so no QObject parent deletes it and the
    // destructor must.
    m_window = new PZUserStoryWindow();
    m_userStoryViewController = new PZUserStoryViewController(m_window);
    const QSize size = m_userStoryViewController->size();
    QPoint origin;
    // Centres on the whole screen, panels included. A 300 by 440 view on a 1920 by 1080 screen
    // starting at (1920, 0) lands at (2730, 320). Without a screen the origin stays (0, 0).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        origin = screen->geometry().topLeft()
            + QPoint((screen->geometry().width() - size.width()) / 2, (screen->geometry().height() - size.height()) / 2);
    m_window->setGeometry(QRect(origin, size));
    m_userStoryViewController->move(0, 0);

    // Created after the view has been constructed, so it stacks above the children made there.
    auto* close = new QPushButton(m_userStoryViewController);
    close->setObjectName(QStringLiteral("loginCloseButton"));
    close->setGeometry(kCloseButtonInset, kCloseButtonInset, kCloseButtonSize, kCloseButtonSize);
    close->setCursor(Qt::ArrowCursor);
    // Keeps a click or the Tab key from taking the focus out of the text fields.
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;border-radius:7px;background:#ff5f57;color:transparent;font-size:10px;}"
        "QPushButton:hover{color:#4d0000;}"));
    close->setText(QStringLiteral("\u00d7"));
    connect(close, &QPushButton::clicked, m_userStoryViewController, &PZUserStoryViewController::closeButtonClick);
    m_loginCloseButton = close;
}

PZUserStoryWindowController::~PZUserStoryWindowController()
{
    PZ_LOG_ENTRY();
    // Takes the view and the close button along, as they are its descendants.
    delete m_window;
}

void PZUserStoryWindowController::setDelegate(PZUserStoryViewControllerDelegate* delegate)
{
    if (m_userStoryViewController)
        m_userStoryViewController->setDelegate(delegate);
}

void PZUserStoryWindowController::showWindow()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZUserStoryWindowController::close()
{
    // Hidden rather than closed, so no close event is sent and showWindow() brings back the same
    // widgets.
    if (m_window)
        m_window->hide();
}

void PZUserStoryWindowController::releaseWindow()
{
    // Call close() first: releaseNativeWindow() returns without effect while the window is
    // visible.
    if (m_window)
        m_window->releaseNativeWindow();
}

bool PZUserStoryWindowController::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

void PZUserStoryWindowController::receiveURLFromOutside(const QUrl& url)
{
    if (m_userStoryViewController)
        m_userStoryViewController->receiveURLFromOutside(url);
}
