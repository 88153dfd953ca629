/*
 * Callback interface for the set-up window's end; the implementer may be deleted through it.
 */
#pragma once
class PZSetUpAgentWindowController;

class PZSetUpAgentWindowControllerDelegate {
public:
    virtual ~PZSetUpAgentWindowControllerDelegate() = default;
    // The window closed after Done.
    virtual void setUpAgentWindowControllerFinished(PZSetUpAgentWindowController* controller) = 0;
};
