#pragma once
// Shows a finished file selected in the file manager. Tests replace the
// hand-over so that no file manager or browser is started.
#include <QString>

#include <functional>

class PZRevealInFolder {
public:
    static void reveal(const QString& path);
    // An empty function restores the desktop's file manager.
    static void setRevealer(std::function<void(const QString&)> revealer);
};
