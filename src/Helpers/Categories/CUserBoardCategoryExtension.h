#pragma once
// The binder categories' sequence numbers, -1 standing for "add a category".
#include "SDK/CUserBoardCategory.h"

namespace CUserBoardCategoryExtension {

qint32 defaultSequence();
qint32 addCategorySequence();
bool isAddCategory(const CUserBoardCategoryPtr& category);

}  // namespace CUserBoardCategoryExtension
