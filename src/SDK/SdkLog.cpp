/*
 * Passes each line to one process-wide handler and drops it while none is set.
 */
#include "SDK/SdkLog.h"

namespace {
SdkLog::Handler& handler()
{
    static SdkLog::Handler h;
    return h;
}
}

void SdkLog::setHandler(Handler h)
{
    handler() = std::move(h);
}

void SdkLog::write(const QString& line)
{
    if (handler())
        handler()(line);
}
