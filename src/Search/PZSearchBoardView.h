#pragma once
// A binder row: cover or member pictures, name, and the button that expands
// the binder into its matches (a spinner while they are searched).
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Search/PZSearchResultCell.h"

class PZSearchBoardView : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchBoardView(QWidget* parent = nullptr);

    PZCursorButton* moreButton() const { return m_more; }
    PZSpinningIndicatorView* progressIndicator() const { return m_progress; }
    // The binder item's expansion state decides button and spinner.
    void showState(qint64 state);

private:
    PZCursorButton* m_more;
    PZSpinningIndicatorView* m_progress;
};
