#pragma once
// A binder of the binder list by its id, walking the categories in order.
#include "SDK/CUserBoard.h"

#include <QString>

class BoardListViewModel;

namespace BoardListViewModelExtension {

CUserBoardPtr getBoard(const BoardListViewModel* model, const QString& boardId);

}  // namespace BoardListViewModelExtension
