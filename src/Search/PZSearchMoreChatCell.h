#pragma once
// A chat under an expanded binder: the actor's picture and the text with the key highlighted.
#include "Search/PZSearchResultCell.h"

class PZSearchMoreChatCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMoreChatCell(QWidget* parent = nullptr);
};
