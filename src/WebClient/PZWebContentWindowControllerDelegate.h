#pragma once
// What a web window reports to its owner.
#include <QString>
#include <QUrl>

class PZWebContentWindowController;

class PZWebContentWindowControllerDelegate {
public:
    virtual ~PZWebContentWindowControllerDelegate() = default;
    // Sent after the window's meet attributes changed; status 0 start, 1 join,
    // 2 leave, 3 end, 4 leave as ended.
    virtual void webContentWindowControllerMeetStatusChangeSessionKey(PZWebContentWindowController* controller,
                                                                      unsigned status, const QString& sessionKey)
        = 0;
    virtual bool webContentWindowControllerShouldCloseWinodow(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerWillCloseWinodow(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerWillDidBecomeKey(PZWebContentWindowController* controller) = 0;
    virtual void webContentWindowControllerOpenMeetWindowWithRequestWithSessionStorage(
        PZWebContentWindowController* controller, const QUrl& request, const QString& storage)
        = 0;
    // No window sends it.
    virtual void webContentWindowControllerStartOrJoinMeetWithUrl(PZWebContentWindowController* controller,
                                                                  const QString& url)
        = 0;
};
