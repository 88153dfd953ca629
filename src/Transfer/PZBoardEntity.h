#pragma once
// One row of the binder picker: the SDK's own binder object and its check mark.
#include "SDK/CUserBoard.h"

#include <memory>

class PZBoardEntity {
public:
    CUserBoardPtr userBoard;
    bool isSelected = false;
};

using PZBoardEntityPtr = std::shared_ptr<PZBoardEntity>;
