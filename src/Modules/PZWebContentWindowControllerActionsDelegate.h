#pragma once
// The capture and upload actions of a web window's toolbar.
class PZWebContentWindowController;

class PZWebContentWindowControllerActionsDelegate {
public:
    virtual ~PZWebContentWindowControllerActionsDelegate() = default;
    // No window sends it.
    virtual void webContentWindowControllerClipFullScreen(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerRecordScreen(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerUploadFile(PZWebContentWindowController* controller) = 0;
};
