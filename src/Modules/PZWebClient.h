#pragma once
// What the application asks of the web client (the module that owns every
// web window and the web engine): the routes it opens and the state of its
// windows. Made by PZWebClientLoader, on the first request that needs a window.
#include "Modules/PZWebSession.h"

#include <QList>
#include <QString>

#include <functional>

class NotificationCenter;
class PZDownloadTask;
class PZGlobalSearchSourceMaker;
class PZGlobalSearchResultViewControllerActionDelegate;
class PZWebContentManagerDelegate;
class PZWebContentWindowControllerActionsDelegate;

class PZWebClient {
public:
    // One open web window as the user would name it.
    struct Window {
        // The page's own title.
        QString title;
        // The binder it shows, if any: opened again by that id.
        QString boardId;
        bool inMeet = false;
        bool operator==(const Window&) const = default;
    };

    virtual ~PZWebClient() = default;

    // Not owned; the owner clears them before it goes.
    virtual void setDelegate(PZWebContentManagerDelegate* delegate) = 0;
    virtual void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate) = 0;
    // The signed-in user's id, asked when a meet link is opened outside.
    virtual void setCurrentUserId(std::function<QString()> userId) = 0;
    // Takes over each attachment a page serves.
    virtual void setDownloadHandler(std::function<void(PZDownloadTask* task)> handler) = 0;
    // The session the application is signed in to, asked for each new web
    // profile (before its first page) and after sessionChanged().
    virtual void setSession(std::function<PZWebSession()> session) = 0;
    // Signed in or out: the profile takes the session of the moment and drops the one before.
    virtual void sessionChanged() = 0;
    // Makes the sources of the windows' toolbar search when this process holds
    // no session (the web host); none: the session of this process. Not owned.
    virtual void setSearchSourceMaker(PZGlobalSearchSourceMaker* maker) = 0;

    virtual bool isOpened() const = 0;
    // Any web window is left, shown or not.
    virtual bool hasWindows() const = 0;
    // A web window is in a meet.
    virtual bool isBingInMeet() const = 0;
    // The open web windows, first made first.
    virtual QList<Window> windows() const = 0;
    // Downloads running in the client's own transfers; those handed to the
    // download handler are counted by its owner.
    virtual int runningDownloads() const = 0;
    // Stops those downloads (signed out).
    virtual void cancelDownloads() = 0;
    virtual void showContentWindow() = 0;
    virtual void showAndOrderFrontWindow() = 0;
    virtual void closeAllWindow() = 0;
    // `minimized`, if given, is called once the windows are off the screen
    // (the window manager minimises a moment later, if at all), or after a
    // short wait: what takes a picture of the screen waits for it.
    virtual void minimizeAllWindow(std::function<void()> minimized = {}) = 0;
    virtual void deminiaturizeAllWindow() = 0;

    virtual void openBoard(const QString& boardId) = 0;
    virtual void openTimeline() = 0;
    virtual void startMeet() = 0;
    virtual void joinMeet(const QString& sessionKey) = 0;
    // The routes of the global search's results.
    virtual PZGlobalSearchResultViewControllerActionDelegate* searchActions() = 0;
};
