#pragma once
// The table behind the timeline, the binder picker and the search results:
// it draws no grid and reports each click on a row to its extended delegate
// after the table's own handling, with the row under the press.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/ExtendedTableViewDelegate.h"
#include "Helpers/Views/TableView.h"

class PZTableView : public TableView {
    Q_OBJECT
public:
    explicit PZTableView(QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setExtendedDelegate(ExtendedTableViewDelegate* delegate) { m_extendedDelegate = delegate; }
    ExtendedTableViewDelegate* extendedDelegate() const { return m_extendedDelegate; }

    // Bottom edge of the last row; 0 without rows.
    double yPositionPastLastRow() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rememberPressedRow(QMouseEvent* event);

    PZDelegatePointer<ExtendedTableViewDelegate> m_extendedDelegate;
    qint64 m_pressedRow = -1;
};
