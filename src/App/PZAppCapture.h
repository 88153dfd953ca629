#pragma once
// The hub's capture: the clip, the recorder and the Upload File window, each
// made on its first request and kept for the run (sign-out takes the clip and
// the recorder). The controllers report to the delegates handed in, the hub.
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QStringList>
#include <memory>

class PZAgentInformation;
class PZClipScreenController;
class PZClipScreenControllerDelegate;
class PZRecordScreenControllerEx;
class PZRecordScreenControllerExDelegate;
class PZUploadLocalWindowController;
class PZUploadRequestManager;
class RiZevadoRED;

class PZAppCapture {
public:
    // What the windows save goes to `transfers`.
    PZAppCapture(PZClipScreenControllerDelegate* clipDelegate, PZRecordScreenControllerExDelegate* recordDelegate,
                 PZUploadRequestManager* transfers);
    ~PZAppCapture();
    PZAppCapture(const PZAppCapture&) = delete;
    PZAppCapture& operator=(const PZAppCapture&) = delete;

    void clipRectangleScreen();
    // `session` gives the movie's folder, `agent` the size limit, on the first request.
    void recordScreen(RiZevadoRED* session, PZAgentInformation* agent);
    void uploadFile(const PZAgentInformation* agent);

    // A selection still shown goes with the clip.
    void closeClip();
    // Quit and sign-out: a running recording is stopped and its movie waited
    // for; the recordings kept for the user are returned.
    QStringList closeRecorder();
    void closeUploadWindow();
    void showUploadWindowsToFront();

    PZClipScreenController* clipScreenController() const { return m_clipScreenController.get(); }
    PZRecordScreenControllerEx* recordScreenController() const { return m_recordScreenController.get(); }
    PZUploadLocalWindowController* uploadLocalWindowController() const { return m_uploadLocalWindowController.get(); }

private:
    PZDelegatePointer<PZClipScreenControllerDelegate> m_clipDelegate;
    PZDelegatePointer<PZRecordScreenControllerExDelegate> m_recordDelegate;
    PZUploadRequestManager* m_transfers;
    std::unique_ptr<PZClipScreenController> m_clipScreenController;
    std::unique_ptr<PZRecordScreenControllerEx> m_recordScreenController;
    std::unique_ptr<PZUploadLocalWindowController> m_uploadLocalWindowController;
};
