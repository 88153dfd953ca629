#pragma once
// The sectioned result table: it tracks the pointer so that the row under it
// can be selected while hovering.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/PZSectionTableView.h"
#include "Search/PZGlobalSearchResultTableViewDelegate.h"

class PZGlobalSearchResultTableView : public PZSectionTableView {
    Q_OBJECT
public:
    explicit PZGlobalSearchResultTableView(QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setMouseDelegate(PZGlobalSearchResultTableViewDelegate* delegate) { m_mouseDelegate = delegate; }
    // Moves over a child without tracking never reach the table: rows and cells track too.
    static void trackPointerOver(QWidget* view);

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PZDelegatePointer<PZGlobalSearchResultTableViewDelegate> m_mouseDelegate;
};
