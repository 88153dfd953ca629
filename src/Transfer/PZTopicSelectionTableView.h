#pragma once
// The picker's table: reports the pointer moving over it, so that the row
// under the pointer can be highlighted.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZTableView.h"
#include "Transfer/PZTopicSelectionTableViewDelegate.h"

class PZTopicSelectionTableView : public PZTableView {
    Q_OBJECT
public:
    explicit PZTopicSelectionTableView(QWidget* parent = nullptr);
    // Not owned; the owner clears it before it goes.
    void setMouseDelegate(PZTopicSelectionTableViewDelegate* delegate) { m_mouseDelegate = delegate; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    PZDelegatePointer<PZTopicSelectionTableViewDelegate> m_mouseDelegate;
};
