#pragma once
// The row view of contact, team and binder rows, and the More row with its separator hidden.
#include "Helpers/Views/PZTableRowView.h"

class PZSearchResultTableRow : public PZTableRowView {
    Q_OBJECT
public:
    explicit PZSearchResultTableRow(QWidget* parent = nullptr);
    QRect separatorRect() const override;
};
