/*
 * Finds a binder by scanning the model's categories one after another, at a cost that grows with
 * the binders listed.
 */
#include "Helpers/Categories/BoardListViewModelExtension.h"

#include "SDK/BoardListViewModel.h"

namespace BoardListViewModelExtension {

CUserBoardPtr getBoard(const BoardListViewModel* model, const QString& boardId)
{
    if (!model)
        return nullptr;
    for (const CUserBoardCategoryPtr& category : model->getCategories()) {
        for (const CUserBoardPtr& board : model->getBoardsWithinCategory(category)) {
            // Null entries are skipped, and the first match wins if several categories list the
            // binder.
            if (board && board->getBoardId() == boardId)
                return board;
        }
    }
    return nullptr;
}

}  // namespace BoardListViewModelExtension
