#pragma once
// Fills a fresh data folder's demo account with a working life: binders and
// chats with colleagues, feeds of many kinds, pages, to-dos, teams, contacts,
// an invitation and a scheduled meet.
#include <QString>

class ServiceCore;

class DemoSeed {
public:
    explicit DemoSeed(ServiceCore& core);
    void fill(const QString& demoId);

private:
    ServiceCore& m_core;
};
