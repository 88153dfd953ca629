#pragma once
// The toolbar inside the clip selection: "Clip Screen Area" and "Clip Full Screen".
#include "Capture/Clip/PZClipToolbarViewControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QWidget>

class QPushButton;

class PZClipToolbarViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 129;
    static constexpr int kButtonHeight = 30;
    static constexpr int kButtonGap = 10;

    explicit PZClipToolbarViewController(QWidget* parent = nullptr);
    ~PZClipToolbarViewController() override;

    // Not owned; the owner clears it before it goes.
    void setDelegate(PZClipToolbarViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZClipToolbarViewControllerDelegate* delegate() const { return m_delegate; }

    QPushButton* clipScreenAreaButton() const { return m_clipScreenAreaButton; }
    QPushButton* clipScreenFullButton() const { return m_clipScreenFullButton; }

    void clipScreenAreaButtonClick();
    void clipScreenFullButtonClick();

private:
    PZDelegatePointer<PZClipToolbarViewControllerDelegate> m_delegate;
    QPushButton* m_clipScreenAreaButton;
    QPushButton* m_clipScreenFullButton;
};
