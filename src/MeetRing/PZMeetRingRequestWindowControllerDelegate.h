#pragma once
// What the ring window tells its owner: the meet was accepted or dismissed.
// The window joins and declines nothing itself.
#include "SDK/CUserBoard.h"

class PZMeetRingRequestWindowController;

class PZMeetRingRequestWindowControllerDelegate {
public:
    virtual ~PZMeetRingRequestWindowControllerDelegate() = default;
    virtual void meetRingRequestWindowControllerAcceptMeetBoard(PZMeetRingRequestWindowController* controller,
                                                                const CUserBoardPtr& board)
        = 0;
    virtual void meetRingRequestWindowControllerDeclineMeetBoard(PZMeetRingRequestWindowController* controller,
                                                                 const CUserBoardPtr& board)
        = 0;
};
