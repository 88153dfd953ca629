/*
 * Callbacks by which a panel hands start and stop to its implementer, passing itself along so
 * several can be told apart.
 */
#pragma once

class PZRecordScreenPanelController;

class PZRecordScreenPanelControllerDelegate {
public:
    virtual ~PZRecordScreenPanelControllerDelegate() = default;
    virtual void recordScreenPanelControllerStartRecord(PZRecordScreenPanelController* panel) = 0;
    virtual void recordScreenPanelControllerStopRecord(PZRecordScreenPanelController* panel) = 0;
};
