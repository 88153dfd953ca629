#pragma once
// Told when a selection for a recording was cancelled or a recording ended.
class PZRecordScreenControllerEx;

class PZRecordScreenControllerExDelegate {
public:
    virtual ~PZRecordScreenControllerExDelegate() = default;
    virtual void recordScreenControllerDidCliped(PZRecordScreenControllerEx* controller) = 0;
};
