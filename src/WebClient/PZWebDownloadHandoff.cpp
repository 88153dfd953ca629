/*
 * Keeps one handler for the whole process, which setHandler stores and handOver calls
 * synchronously with each task.
 */
#include "WebClient/PZWebDownloadHandoff.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Transfer/PZDownloadTask.h"

namespace {
PZWebDownloadHandoff::Handler& handlerSlot()
{
    // Built on first use, so static initialisation order cannot matter.
    static PZWebDownloadHandoff::Handler handler;
    return handler;
}
}  // namespace

void PZWebDownloadHandoff::setHandler(Handler handler)
{
    // Replaces any earlier handler; an empty one makes handOver delete tasks again.
    handlerSlot() = std::move(handler);
}

bool PZWebDownloadHandoff::hasHandler()
{
    return bool(handlerSlot());
}

bool PZWebDownloadHandoff::handOver(PZDownloadTask* task)
{
    if (!handlerSlot()) {
        PZ_LOG_ERROR("no download handler, the attachment is dropped");
        delete task;
        return false;
    }
    handlerSlot()(task);
    return true;
}
