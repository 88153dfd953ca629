#pragma once
// A to-do under an expanded binder: its name with the key highlighted.
#include "Search/PZSearchResultCell.h"

class PZSearchMoreTodoCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMoreTodoCell(QWidget* parent = nullptr);
};
