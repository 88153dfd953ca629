#pragma once
// Shows a view over a window without a dialog of its own: the window's
// content is dimmed and the view is pushed in, centred, while the window
// cannot be resized. Its steps are posted as the four "VQModalOverlay..."
// notifications with the overlay as object, and handed to its delegate.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/VQModalOverlayDelegate.h"
#include "Helpers/Views/VQModalWindow.h"
#include "Helpers/Views/VQOverlayView.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <QAbstractAnimation>
#include <QWidget>

class VQModalOverlay : public QObject {
    Q_OBJECT
public:
    static const QString kWillShowNotification;
    static const QString kDidShowNotification;
    static const QString kWillCloseNotification;
    static const QString kDidCloseNotification;

    // `center` carries the four notifications; not owned, it outlives the overlay.
    explicit VQModalOverlay(NotificationCenter* center, QObject* parent = nullptr);
    ~VQModalOverlay() override;

    // The view shown; the overlay never owns it.
    void setContentViewController(QWidget* view);
    QWidget* contentViewController() const { return m_contentViewController; }
    // Not owned; the owner clears it before it goes.
    void setDelegate(VQModalOverlayDelegate* delegate) { m_delegate = delegate; }
    VQModalOverlayDelegate* delegate() const { return m_delegate; }

    bool isShown() const { return m_shown; }
    bool animates() const { return m_animates; }
    void setAnimates(bool animates) { m_animates = animates; }
    int animationDirection() const { return m_animationDirection; }
    void setAnimationDirection(int direction) { m_animationDirection = direction; }
    bool shouldCloseWhenClickOnBackground() const { return m_shouldCloseWhenClickOnBackground; }
    void setShouldCloseWhenClickOnBackground(bool close) { m_shouldCloseWhenClickOnBackground = close; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    bool shouldOverlayTitleBar() const { return m_shouldOverlayTitleBar; }
    void setShouldOverlayTitleBar(bool overlay) { m_shouldOverlayTitleBar = overlay; }

    // False, with the reason, when there is no window or nothing to show.
    // (A failure must not leave the event loop by an exception.)
    bool showInWindow(QWidget* window, QString* error = nullptr);
    void close();
    // Closes unless the delegate objects.
    void performClose(QObject* sender);

    // Where a push transition starts (appearing) or ends (disappearing), as
    // an offset of the content; zero for a fade.
    static QPoint transitionOffset(int direction, bool appearing, const QSize& size);

    // While shown: the layer over the window and the dimming view.
    VQModalWindow* modalWindow() const { return m_modalWindow; }
    VQOverlayView* overlayView() const { return m_overlayView; }
    QWidget* containerView() const { return m_containerView; }

private:
    void afterShow();
    void afterClose();
    void tearDown();
    QAbstractAnimation* transition(bool appearing);

    NotificationCenter* m_center;
    QPointer<QWidget> m_contentViewController;
    PZDelegatePointer<VQModalOverlayDelegate> m_delegate;
    bool m_shown = false;
    bool m_animates = true;
    int m_animationDirection = 0;
    bool m_shouldCloseWhenClickOnBackground = true;
    QColor m_backgroundColor = QColor::fromRgbF(0, 0, 0, 0.4f);
    bool m_shouldOverlayTitleBar = true;

    QPointer<QWidget> m_parentWindow;
    bool m_parentWasResizable = false;
    QSize m_parentMinimumSize;
    QSize m_parentMaximumSize;
    QPointer<VQModalWindow> m_modalWindow;
    QPointer<VQOverlayView> m_overlayView;
    QPointer<QWidget> m_containerView;
    QPointer<QAbstractAnimation> m_animation;
};
