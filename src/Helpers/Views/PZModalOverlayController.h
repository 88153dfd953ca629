#pragma once
// Presents a view over a window through a modal overlay, with a completion
// for when it has shown and one for when it has gone.
#include "Helpers/Views/VQModalOverlay.h"

#include <functional>

class PZModalOverlayController : public QObject, public VQModalOverlayDelegate {
    Q_OBJECT
public:
    using Completion = std::function<void()>;

    // `center` carries the overlay's notifications; not owned.
    explicit PZModalOverlayController(NotificationCenter* center, QObject* parent = nullptr);
    ~PZModalOverlayController() override;

    VQModalOverlay* modalOverlay() const { return m_modalOverlay; }

    void presentViewController(QWidget* viewController, QWidget* window, bool animated, Completion completion);
    void dismissViewControllerAnimated(bool animated, Completion completion);

    void modalOverlayDidShow(const Notification& note) override;
    void modalOverlayDidClose(const Notification& note) override;

private:
    VQModalOverlay* m_modalOverlay;
    Completion m_modalOverlayOpenCompletion;
    Completion m_modalOverlayCloseCompletion;
};
