#include "WebClient/PZWebDownloadHandoff.h"

#include "Helpers/Utilities/PZLogTrace.h"

namespace {
PZWebDownloadHandoff::Handler& handlerSlot()
{
    static PZWebDownloadHandoff::Handler handler;
    return handler;
}
}  // namespace

void PZWebDownloadHandoff::setHandler(Handler handler)
{
    handlerSlot() = std::move(handler);
}

bool PZWebDownloadHandoff::hasHandler()
{
    return bool(handlerSlot());
}

void PZWebDownloadHandoff::downloadFileWithURLRequest(const QUrl& url, const QString& suggestedFileName)
{
    if (!handlerSlot()) {
        PZ_LOG_ERROR("no download handler, the attachment is dropped");
        return;
    }
    handlerSlot()(url, suggestedFileName);
}
