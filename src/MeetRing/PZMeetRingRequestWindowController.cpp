/*
 * Owns the ring window, places it, and carries the panel's answers to its own delegate. Closing
 * goes one way: closeWindow sets m_closing, a visible window fades out, and finishClose closes it
 * and schedules the controller's deletion. Once m_closing is set, showing, raising and closing
 * again do nothing. An answer does not close the window; that takes a call to closeWindow.
 */
#include "MeetRing/PZMeetRingRequestWindowController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "MeetRing/PZMeetRingRequestViewController.h"
#include "MeetRing/PZMeetRingRequestWindow.h"
#include "Platform/WindowSpaces.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

PZMeetRingRequestWindowController::PZMeetRingRequestWindowController(const CUserBoardPtr& board, Sound* callingSound,
                                                                     QObject* parent)
    : QObject(parent)
    , m_board(board)
    , m_window(std::make_unique<PZMeetRingRequestWindow>())
{
    // The window owns the panel as its Qt parent. Making the panel also starts the sound, before
    // the window is shown.
    m_viewController = new PZMeetRingRequestViewController(board, callingSound, m_window.get());
    m_viewController->setDelegate(this);
    m_window->setFixedSize(m_viewController->size());
    // The panel's constructor has already filled in the name, so the title can be read from its
    // label.
    m_window->setWindowTitle(m_viewController->callerNameTextField->text());
    // Without a primary screen the window is not positioned here.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(centredFrame(screen->geometry(), m_viewController->size()));
    WindowSpaces::showOnEveryDesktop(m_window.get());
}

PZMeetRingRequestWindowController::~PZMeetRingRequestWindowController()
{
    // m_window is destroyed before the QObject base deletes its children, the fade among them, so
    // the fade must stop while its target exists. Stopping early does not emit finished, so
    // finishClose is not run from here.
    if (m_fade)
        m_fade->stop();
}

QString PZMeetRingRequestWindowController::sessionKey() const
{
    return m_board ? m_board->getSessionKey() : QString();
}

QRect PZMeetRingRequestWindowController::centredFrame(const QRect& screenFrame, const QSize& panel)
{
    // A 280 by 360 panel on a 1920 by 1080 screen at the origin goes to (820, 360). Adding the
    // screen's x and y keeps it right on a screen placed elsewhere.
    return QRect(screenFrame.x() + (screenFrame.width() - panel.width()) / 2,
                 screenFrame.y() + (screenFrame.height() - panel.height()) / 2, panel.width(), panel.height());
}

void PZMeetRingRequestWindowController::showOrCloseWindow()
{
    // A fading window still counts as visible, so this then reaches closeWindow, which returns at
    // once.
    if (m_window->isVisible())
        closeWindow();
    else
        showWindow();
}

void PZMeetRingRequestWindowController::showWindow()
{
    if (m_closing)
        return;
    m_window->setWindowOpacity(1.0);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PZMeetRingRequestWindowController::orderFront()
{
    if (m_closing || !m_window->isVisible())
        return;
    // Raises without activating, so this call does not ask for keyboard focus.
    m_window->raise();
}

void PZMeetRingRequestWindowController::closeWindow()
{
    if (m_closing)
        return;
    // Set before either path below, so repeated calls cannot start a second fade or a second
    // finishClose.
    m_closing = true;
    if (!m_window->isVisible()) {
        // Later, so that whoever asked may still read the controller.
        QTimer::singleShot(0, this, &PZMeetRingRequestWindowController::finishClose);
        return;
    }
    auto* fade = new QPropertyAnimation(m_window.get(), "windowOpacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(m_window->windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &PZMeetRingRequestWindowController::finishClose);
    // The fade deletes itself when it stops, and the QPointer then turns null, which the
    // destructor checks.
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZMeetRingRequestWindowController::finishClose()
{
    PZ_LOG_ENTRY();
    m_window->close();
    // Deletion waits for the event loop because this may run inside the fade's finished signal,
    // and the fade is a child of this controller.
    deleteLater();
}

void PZMeetRingRequestWindowController::meetRingRequestViewControllerAcceptMeetBoard(PZMeetRingRequestViewController*,
                                                                                     const CUserBoardPtr& board)
{
    if (auto* delegate = m_delegate.get())
        delegate->meetRingRequestWindowControllerAcceptMeetBoard(this, board);
}

void PZMeetRingRequestWindowController::meetRingRequestViewControllerDeclineMeetBoard(PZMeetRingRequestViewController*,
                                                                                      const CUserBoardPtr& board)
{
    if (auto* delegate = m_delegate.get())
        delegate->meetRingRequestWindowControllerDeclineMeetBoard(this, board);
}
