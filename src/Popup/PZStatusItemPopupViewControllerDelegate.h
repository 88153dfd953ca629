/*
 * Carries the timeline's requests and reports out to the application. Each operation names the
 * controller that sent it and has a default that does nothing, so an implementer overrides just
 * those it handles.
 */
#pragma once
// What the timeline controller asks of the application delegate.
#include "SDK/CUserBoard.h"

#include <QSizeF>
#include <QString>

// A forward declaration is enough for the pointers below, and it avoids a circular include, since
// the controller's header includes this one.
class PZStatusItemPopupViewController;

class PZStatusItemPopupViewControllerDelegate {
public:
    virtual ~PZStatusItemPopupViewControllerDelegate() = default;

    virtual void statusItemPopupViewControllerResizeContent(PZStatusItemPopupViewController*, const QSizeF&) {}
    virtual void statusItemPopupViewControllerUnreadCount(PZStatusItemPopupViewController*, qint64) {}
    virtual void statusItemPopupViewControllerRequestJoinMeet(PZStatusItemPopupViewController*, const CUserBoardPtr&) {}
    virtual void statusItemPopupViewControllerUnRequestJoinMeet(PZStatusItemPopupViewController*, const CUserBoardPtr&) {}
    // The only operation with an answer: return true when the binder was opened. The result goes
    // back to the timeline model.
    virtual bool statusItemPopupViewControllerOpenBoardId(PZStatusItemPopupViewController*, const QString&) { return false; }
    // Gets the session key, whereas starting a meeting gets the binder id.
    virtual void statusItemPopupViewControllerJoinMeetWithSessionKey(PZStatusItemPopupViewController*, const QString&) {}
    virtual void statusItemPopupViewControllerStartMeetWithBoardId(PZStatusItemPopupViewController*, const QString&) {}
    virtual void statusItemPopupViewControllerUploadFile(PZStatusItemPopupViewController*) {}
    virtual void statusItemPopupViewControllerClipRectangleScreen(PZStatusItemPopupViewController*) {}
    // Never sent by the timeline.
    virtual void statusItemPopupViewControllerClipFullScreen(PZStatusItemPopupViewController*) {}
    virtual void statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*) {}
    // Sent by the Meet button of the status bar.
    virtual void statusItemPopupViewControllerOpenModel(PZStatusItemPopupViewController*) {}
    virtual void statusItemPopupViewControllerOpenTimeline(PZStatusItemPopupViewController*) {}
};
