// Capture and recording: the user's actions and the controllers' reports, for PZAppCapture.
#include "App/PZAppDelegate.h"

#include "App/PZAppCapture.h"
#include "App/PZAppWebWindows.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClient.h"

// Passes the user's clip, record and upload requests to m_capture once offerSignInInstead has
// returned false; a true there ends the request. When the clip or the record controller reports
// back, the web windows are restored, provided loaded() returns a client. The accessors below hand
// out the controllers m_capture holds.
void PZAppDelegate::clipRectangleScreen()
{
    PZ_LOG_ENTRY();
    if (offerSignInInstead(QStringLiteral("clipScreen")))
        return;
    m_capture->clipRectangleScreen();
}

void PZAppDelegate::clipScreenControllerDidCliped(PZClipScreenController*)
{
    if (PZWebClient* web = m_web->loaded())
        web->deminiaturizeAllWindow();
}

void PZAppDelegate::recordScreen()
{
    PZ_LOG_ENTRY();
    if (offerSignInInstead(QStringLiteral("recordScreen")))
        return;
    // Lends the binder SDK as a raw pointer; m_binderSDK keeps the ownership.
    m_capture->recordScreen(m_binderSDK.get(), agentInformation());
}

void PZAppDelegate::recordScreenControllerDidCliped(PZRecordScreenControllerEx*)
{
    if (PZWebClient* web = m_web->loaded())
        web->deminiaturizeAllWindow();
}

// closeRecorder returns the recordings it kept, and tellKeptRecordings picks how to tell the user,
// depending on whether the program is quitting.
void PZAppDelegate::cleanupRecordScreen()
{
    tellKeptRecordings(m_capture->closeRecorder());
}

void PZAppDelegate::uploadFile()
{
    PZ_LOG_ENTRY();
    if (offerSignInInstead(QStringLiteral("uploadFile")))
        return;
    m_capture->uploadFile(agentInformation());
}

// Opens the meet module and clips nothing; the sign-in check is made there.
void PZAppDelegate::clipFullScreen()
{
    PZ_LOG_ENTRY();
    openMeetModule();
}

PZClipScreenController* PZAppDelegate::clipScreenController() const
{
    return m_capture->clipScreenController();
}

PZRecordScreenControllerEx* PZAppDelegate::recordScreenController() const
{
    return m_capture->recordScreenController();
}

PZUploadLocalWindowController* PZAppDelegate::uploadLocalWindowController() const
{
    return m_capture->uploadLocalWindowController();
}
