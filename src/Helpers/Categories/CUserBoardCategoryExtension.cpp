/*
 * Holds the reserved category sequence in one place for the test and its callers; a null category
 * fails the test.
 */
#include "Helpers/Categories/CUserBoardCategoryExtension.h"

namespace CUserBoardCategoryExtension {

qint32 defaultSequence() { return 0; }

qint32 addCategorySequence() { return -1; }

bool isAddCategory(const CUserBoardCategoryPtr& category)
{
    return category && category->getSequence() == addCategorySequence();
}

}  // namespace CUserBoardCategoryExtension
