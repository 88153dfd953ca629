/*
 * Declares the panel's two callbacks, which hand over the panel itself and its board; both are
 * pure virtual, so a concrete delegate must handle each answer.
 */
#pragma once
// What the ring panel tells its window controller: which button was pressed.
#include "SDK/CUserBoard.h"

// A forward declaration is enough for the pointers and lets the panel's header include this one
// without a cycle.
class PZMeetRingRequestViewController;

class PZMeetRingRequestViewControllerDelegate {
public:
    virtual ~PZMeetRingRequestViewControllerDelegate() = default;
    virtual void meetRingRequestViewControllerAcceptMeetBoard(PZMeetRingRequestViewController* controller,
                                                              const CUserBoardPtr& board)
        = 0;
    virtual void meetRingRequestViewControllerDeclineMeetBoard(PZMeetRingRequestViewController* controller,
                                                               const CUserBoardPtr& board)
        = 0;
};
