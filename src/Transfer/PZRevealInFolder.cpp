/*
 * Sends a path to the replacement function if one is set, otherwise to the platform's workspace.
 */
#include "Transfer/PZRevealInFolder.h"

#include "Platform/Workspace.h"

namespace {
std::function<void(const QString&)>& revealer()
{
    // Created on first use and shared by both methods.
    static std::function<void(const QString&)> f;
    return f;
}
}  // namespace

void PZRevealInFolder::reveal(const QString& path)
{
    if (revealer())
        revealer()(path);
    else
        Workspace::revealInFolder(path);
}

void PZRevealInFolder::setRevealer(std::function<void(const QString&)> f)
{
    revealer() = std::move(f);
}
