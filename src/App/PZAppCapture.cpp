/*
 * Opens the clip, recorder and upload windows on request and closes them at sign-out or quit. A
 * controller is made when first asked for, is handed the shared transfer manager before its first
 * use, and serves later requests until it is closed. Closing empties its pointer, so the next
 * request builds a new one. The recorder needs more care: its cleanup returns the kept recordings,
 * and its deletion is put off to the event loop.
 */
#include "App/PZAppCapture.h"

#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Transfer/PZUploadLocalWindowController.h"

// The upload window's header reads its chooser through a QPointer.
#include <QFileDialog>

PZAppCapture::PZAppCapture(PZClipScreenControllerDelegate* clipDelegate,
                           PZRecordScreenControllerExDelegate* recordDelegate, PZUploadRequestManager* transfers)
    : m_clipDelegate(clipDelegate)
    , m_recordDelegate(recordDelegate)
    , m_transfers(transfers)
{
}

PZAppCapture::~PZAppCapture()
{
    m_clipScreenController.reset();
    // Without a delegate, the recorder reports nothing to the hub while it is torn down.
    if (m_recordScreenController)
        m_recordScreenController->setDelegate(nullptr);
    m_recordScreenController.reset();
    m_uploadLocalWindowController.reset();
}

void PZAppCapture::clipRectangleScreen()
{
    if (!m_clipScreenController) {
        m_clipScreenController = std::make_unique<PZClipScreenController>(m_clipDelegate);
        m_clipScreenController->setUploadRequestManager(m_transfers);
    }
    m_clipScreenController->clipRectangleScreen(PZClipScreenController::mainScreen());
}

void PZAppCapture::recordScreen(RiZevadoRED* session, PZAgentInformation* agent)
{
    if (!m_recordScreenController) {
        // The session and the agent are used only here: until closeRecorder, later calls go on
        // with the first pair.
        m_recordScreenController = std::make_unique<PZRecordScreenControllerEx>(m_recordDelegate, session, agent);
        m_recordScreenController->setUploadRequestManager(m_transfers);
    }
    m_recordScreenController->recordScreen(PZClipScreenController::mainScreen());
}

void PZAppCapture::uploadFile(const PZAgentInformation* agent)
{
    if (!m_uploadLocalWindowController) {
        m_uploadLocalWindowController = std::make_unique<PZUploadLocalWindowController>();
        m_uploadLocalWindowController->setUploadRequestManager(m_transfers);
        m_uploadLocalWindowController->setAgentInformation(agent);
    }
    m_uploadLocalWindowController->uploadFile();
}

void PZAppCapture::closeClip()
{
    m_clipScreenController.reset();
}

QStringList PZAppCapture::closeRecorder()
{
    if (!m_recordScreenController)
        return {};
    // The cleanup comes before the delegate is dropped, so what the recorder reports during it can
    // still reach the hub.
    const QStringList kept = m_recordScreenController->cleanup();
    m_recordScreenController->setDelegate(nullptr);
    // Let go a turn later: this may run inside one of the recorder's own alerts.
    m_recordScreenController.release()->deleteLater();
    return kept;
}

void PZAppCapture::closeUploadWindow()
{
    m_uploadLocalWindowController.reset();
}

void PZAppCapture::showUploadWindowsToFront()
{
    if (m_recordScreenController)
        m_recordScreenController->showUploadWindowToFront();
    if (m_clipScreenController)
        m_clipScreenController->showUploadWindowToFront();
    if (m_uploadLocalWindowController)
        m_uploadLocalWindowController->showUploadWindowToFront();
}
