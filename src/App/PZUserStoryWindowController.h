#pragma once
// The sign-in window: a borderless, movable window around the sign-in view,
// with a close button in its top-left corner. A new one is made for every
// signed-out period.
#include "App/PZUserStoryWindow.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class PZUserStoryViewController;
class PZUserStoryViewControllerDelegate;

class QAbstractButton;

class PZUserStoryWindowController : public QObject {
    Q_OBJECT
public:
    explicit PZUserStoryWindowController(QObject* parent = nullptr);
    ~PZUserStoryWindowController() override;

    PZUserStoryViewController* userStoryViewController() const { return m_userStoryViewController; }
    QAbstractButton* loginCloseButton() const { return m_loginCloseButton; }
    PZUserStoryWindow* window() const { return m_window; }

    void setDelegate(PZUserStoryViewControllerDelegate* delegate);
    void showWindow();
    void close();
    // A closed window's native window and the picture kept for it go back to
    // the window system; showWindow() makes them anew.
    void releaseWindow();
    bool isWindowVisible() const;

    // Every URL handed over by a later launch lands here.
    // An address from a later launch; see PZUserStoryViewController.
    void receiveURLFromOutside(const QUrl& url);

private:
    QPointer<PZUserStoryWindow> m_window;
    PZUserStoryViewController* m_userStoryViewController = nullptr;
    QAbstractButton* m_loginCloseButton = nullptr;
};
