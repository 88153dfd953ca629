// Capture and recording: the clip, the recorder and the Upload File window, and their reports.
#include "App/PZAppDelegate.h"

#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientLoader.h"
#include "Transfer/PZUploadLocalWindowController.h"
#include "App/PZAppTransfers.h"
#include "Transfer/PZUploadRequestManager.h"

#include <QFileDialog>

void PZAppDelegate::clipRectangleScreen()
{
    PZ_LOG_ENTRY();
    if (!m_clipScreenController) {
        m_clipScreenController = std::make_unique<PZClipScreenController>(this);
        m_clipScreenController->setUploadRequestManager(m_transfers->manager());
    }
    m_clipScreenController->clipRectangleScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::clipScreenControllerDidCliped(PZClipScreenController*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

void PZAppDelegate::recordScreen()
{
    PZ_LOG_ENTRY();
    if (!m_recordScreenController) {
        m_recordScreenController = std::make_unique<PZRecordScreenControllerEx>(
            this, m_binderSDK.get(), agentInformation());
        m_recordScreenController->setUploadRequestManager(m_transfers->manager());
    }
    m_recordScreenController->recordScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::recordScreenControllerDidCliped(PZRecordScreenControllerEx*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

void PZAppDelegate::cleanupRecordScreen()
{
    if (!m_recordScreenController)
        return;
    const QStringList kept = m_recordScreenController->cleanup();
    m_recordScreenController->setDelegate(nullptr);
    tellKeptRecordings(kept);
    // Let go a turn later: this may run inside one of the recorder's own alerts.
    m_recordScreenController.release()->deleteLater();
}

void PZAppDelegate::showUploadWindowsToFront()
{
    if (m_recordScreenController)
        m_recordScreenController->showUploadWindowToFront();
    if (m_clipScreenController)
        m_clipScreenController->showUploadWindowToFront();
    if (m_uploadLocalWindowController)
        m_uploadLocalWindowController->showUploadWindowToFront();
}

void PZAppDelegate::uploadFile()
{
    PZ_LOG_ENTRY();
    if (!m_uploadLocalWindowController) {
        m_uploadLocalWindowController = std::make_unique<PZUploadLocalWindowController>();
        m_uploadLocalWindowController->setUploadRequestManager(m_transfers->manager());
        m_uploadLocalWindowController->setAgentInformation(agentInformation());
    }
    m_uploadLocalWindowController->uploadFile();
}

void PZAppDelegate::clipFullScreen()
{
    PZ_LOG_ENTRY();
    openMeetModule();
}
