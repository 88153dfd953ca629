#pragma once
class PZUploadProgressWindowController;

class PZUploadProgressWindowControllerDelegate {
public:
    virtual ~PZUploadProgressWindowControllerDelegate() = default;
    // After Cancel has faded the window out and closed it.
    virtual void uploadProgressWindowCancle(PZUploadProgressWindowController* controller) = 0;
    virtual void uploadProgressWindowTryAgain(PZUploadProgressWindowController*) {}
    virtual void uploadProgressWindowSaveLocol(PZUploadProgressWindowController*) {}
};
