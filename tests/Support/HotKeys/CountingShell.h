#pragma once
// The shell with the actions its hot keys reach counted instead of run, so a
// test sees which key reached which action. Header-only: it is all overrides.
#include "App/PZAppDelegate.h"

#include <QStringList>

class CountingShell : public PZAppDelegate {
public:
    void clipRectangleScreen() override { calls << QStringLiteral("clip"); }
    void recordScreen() override { calls << QStringLiteral("record"); }
    void uploadFile() override { calls << QStringLiteral("upload"); }
    void openMeetModule() override { calls << QStringLiteral("meet"); }
    QStringList calls;
};
