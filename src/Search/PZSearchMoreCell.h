#pragma once
// The "More..." row: its button, or a spinner while the next page loads.
#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QPushButton>
#include <QWidget>

class PZSearchMoreCell : public QWidget {
    Q_OBJECT
public:
    explicit PZSearchMoreCell(QWidget* parent = nullptr);

    QPushButton* moreButton() const { return m_more; }
    PZSpinningIndicatorView* progressIndicator() const { return m_progress; }
    void showProgress(bool progress);

private:
    QPushButton* m_more;
    PZSpinningIndicatorView* m_progress;
};
