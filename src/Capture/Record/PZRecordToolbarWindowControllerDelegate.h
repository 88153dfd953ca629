#pragma once
// What the floating record toolbar's buttons ask of its recorder.
class PZRecordToolbarWindowController;

class PZRecordToolbarWindowControllerDelegate {
public:
    virtual ~PZRecordToolbarWindowControllerDelegate() = default;
    // Pause or resume, as the recording stands.
    virtual void recordToolbarWindowControllerRecord(PZRecordToolbarWindowController* controller) = 0;
    virtual void recordToolbarWindowControllerStop(PZRecordToolbarWindowController* controller) = 0;
};
