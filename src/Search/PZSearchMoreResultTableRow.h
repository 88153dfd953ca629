#pragma once
// The row view of the chat, page, to-do and member rows under an expanded binder.
#include "Helpers/Views/PZTableRowView.h"

class PZSearchMoreResultTableRow : public PZTableRowView {
    Q_OBJECT
public:
    explicit PZSearchMoreResultTableRow(QWidget* parent = nullptr);
    QRect separatorRect() const override;
};
