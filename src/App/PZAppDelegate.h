#pragma once
// The application delegate: creates the top controllers, owns the SDK
// session and turns every user action and session event into work.
#include "App/PZUserNotificationCenterDelegate.h"
#include "SDK/QoBinderApp.h"
#include "WebClient/PZWebContentManagerDelegate.h"
#include "WebClient/PZWebContentWindowControllerActionsDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class PZWebContentManager;
class RiZevadoRED;

class PZAppDelegate : public QObject,
                      public QoBinderApp,
                      public PZUserNotificationCenterDelegate,
                      public PZWebContentManagerDelegate,
                      public PZWebContentWindowControllerActionsDelegate {
    Q_OBJECT
public:
    explicit PZAppDelegate(QObject* parent = nullptr);
    ~PZAppDelegate() override;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // A URL handed over by a later launch (the single-sign-on return).
    void handleGetURLEvent(const QUrl& url);

    void setupBinderSDK();
    void setUpCrashCatcher();
    void setUpShareExtension() {}
    void cleanupShareExtension() {}

    // QoBinderApp
    void onConnected() override;
    void onDisconnected() override;
    void onUserStateChanged(qint32 state) override;
    void onNotification(const QString& json) override;

    // PZWebContentManagerDelegate
    void webContentManagerDidEnterMeet(PZWebContentManager* manager) override;
    void webContentManagerDidLeaveMeet(PZWebContentManager* manager) override;
    void webContentManagerDidDidBecomeKey(PZWebContentManager* manager) override;

    // PZWebContentWindowControllerActionsDelegate
    void webContentWindowControllerClipFullScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerRecordScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerUploadFile(PZWebContentWindowController* controller) override;

    RiZevadoRED* binderSDK() const { return m_binderSDK.get(); }
    PZWebContentManager* webContentManager() const { return m_webContentManager.get(); }
    QMenu* firstMenu() const { return m_firstMenu; }

    // The application menu's items.
    QAction* preferenceMenuItem = nullptr;
    QAction* logoutMenuItem = nullptr;
    QAction* uploadFileMenuItem = nullptr;
    QAction* captureScreenMenuItem = nullptr;
    QAction* recordScreenMenuItem = nullptr;
    QAction* meetMenuItem = nullptr;
    QAction* checkUpdatesMenuItem = nullptr;
    QAction* aboutMenuItem = nullptr;
    QAction* quitMenuItem = nullptr;
    QAction* hideMenuItem = nullptr;

    QList<QImage> statusItemRefreshImages;
    QList<std::function<void(const QString&)>> webJumpBlockArray;
    QString webJumpToken;
    bool isUserLogin = false;

private:
    void buildMenu();

    QMenu* m_firstMenu = nullptr;
    std::unique_ptr<RiZevadoRED> m_binderSDK;
    std::unique_ptr<PZWebContentManager> m_webContentManager;
};
