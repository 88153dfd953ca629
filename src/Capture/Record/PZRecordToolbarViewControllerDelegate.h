#pragma once
// What the "Start Record" toolbar asks of its recorder.
class PZRecordToolbarViewController;

class PZRecordToolbarViewControllerDelegate {
public:
    virtual ~PZRecordToolbarViewControllerDelegate() = default;
    virtual void recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller) = 0;
};
