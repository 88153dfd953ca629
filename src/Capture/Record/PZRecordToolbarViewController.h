/*
 * Declares a widget that offers one button and reports its click to the delegate given through
 * setDelegate, naming itself as the sender.
 */
#pragma once
// The toolbar inside the selection while the user chooses what to record:
// one "Start Record" button.
#include "Capture/Record/PZRecordToolbarViewControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QWidget>

class PZButton;
class QLabel;

class PZRecordToolbarViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 30;

    explicit PZRecordToolbarViewController(QWidget* parent = nullptr);
    ~PZRecordToolbarViewController() override;

    void setDelegate(PZRecordToolbarViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZRecordToolbarViewControllerDelegate* delegate() const { return m_delegate.get(); }

    PZButton* startNoteButton() const { return m_startNoteButton; }
    QLabel* startNoteTextField() const { return m_startNoteTextField; }

    // Connected to the button's clicked signal; a direct call takes the same path as a click.
    void startNoteButtonClick();

private:
    PZDelegatePointer<PZRecordToolbarViewControllerDelegate> m_delegate;
    // The button and the label are children of this widget, which deletes them.
    PZButton* m_startNoteButton;
    QLabel* m_startNoteTextField;
};
