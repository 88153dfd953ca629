#pragma once
// What the web content manager tells the application delegate.
#include "Modules/PZWebClient.h"

#include <QList>
#include <QStringList>

class PZWebContentManager;

class PZWebContentManagerDelegate {
public:
    virtual ~PZWebContentManagerDelegate() = default;
    virtual void webContentManagerDidEnterMeet(PZWebContentManager* manager) = 0;
    virtual void webContentManagerDidLeaveMeet(PZWebContentManager* manager) = 0;
    virtual void webContentManagerDidDidBecomeKey(PZWebContentManager* manager) = 0;
    // The process that held the web windows ended without them: `windows`
    // and the downloads named in `downloads` went with it.
    virtual void webContentManagerDidLoseWindows(PZWebContentManager* manager, const QList<PZWebClient::Window>& windows,
                                                 const QStringList& downloads)
        = 0;
};
