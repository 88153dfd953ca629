/*
 * Receives the outcome of the picker window, one call for each of its three buttons. The window
 * does not close itself, so an implementer does that too.
 */
#pragma once
#include "SDK/CUserBoard.h"

#include <QList>

class PZTopicSelectionWindowController;

class PZTopicSelectionWindowControllerDelegate {
public:
    virtual ~PZTopicSelectionWindowControllerDelegate() = default;
    // "Save": the checked binders, possibly none.
    virtual void topicSelectionViewControllerDidSelectedBoards(PZTopicSelectionWindowController* controller,
                                                               const QList<CUserBoardPtr>& boards)
        = 0;
    // Carries no binders; the picker's selection is unchanged at this point.
    virtual void topicSelectionWindowControllerCancle(PZTopicSelectionWindowController* controller) = 0;
    virtual void topicSelectionWindowControllerCreateNewBoard(PZTopicSelectionWindowController* controller) = 0;
};
