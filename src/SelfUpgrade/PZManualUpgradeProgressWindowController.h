/*
 * Owns the view controller and the window and drives both through one check. The usual order is to
 * show the window, then stop the indicator, set the closing message and enable the close button.
 */
#pragma once
// The small floating window of a manual update check: invisible until faded
// in, its close button hidden until the check has ended.
#include <QObject>
#include <QPointer>

#include "SelfUpgrade/PZManualUpgradeProgressWindow.h"

#include <memory>

class PZManualUpgradeProgressViewController;
class QToolButton;

class PZManualUpgradeProgressWindowController : public QObject {
    Q_OBJECT
public:
    PZManualUpgradeProgressWindowController();
    ~PZManualUpgradeProgressWindowController() override;

    PZManualUpgradeProgressWindow* window() const { return m_window; }
    PZManualUpgradeProgressViewController* viewController() const { return m_viewController.get(); }
    QToolButton* closeButton() const { return m_closeButton; }
    bool isCloseButtonHighlighted() const { return m_closeButtonHighlighted; }

    void showWindowWithAnimation();
    void closeWindowWithAnimation();
    void showMessage(const QString& text);
    void stopIndicator();
    // Shows or hides the button; it doesn't grey it out.
    void enableCloseButton(bool enable);
    bool isWindowVisible() const;
    void closeButtonClick();

    static constexpr int kFadeMs = 250;
    static constexpr int kCloseButtonInset = 8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCloseButtonHighlighted(bool on);

    std::unique_ptr<PZManualUpgradeProgressViewController> m_viewController;
    // Becomes null if the window is destroyed elsewhere, which isWindowVisible() tests for. The
    // destructor deletes the window through it.
    QPointer<PZManualUpgradeProgressWindow> m_window;
    // Owned by the view it sits on, so it must not be used once the window is gone.
    QToolButton* m_closeButton = nullptr;
    bool m_closeButtonHighlighted = false;
};
