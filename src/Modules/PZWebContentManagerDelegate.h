#pragma once
// What the web content manager tells the application delegate.
class PZWebContentManager;

class PZWebContentManagerDelegate {
public:
    virtual ~PZWebContentManagerDelegate() = default;
    virtual void webContentManagerDidEnterMeet(PZWebContentManager* manager) = 0;
    virtual void webContentManagerDidLeaveMeet(PZWebContentManager* manager) = 0;
    virtual void webContentManagerDidDidBecomeKey(PZWebContentManager* manager) = 0;
};
