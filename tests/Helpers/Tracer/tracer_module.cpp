// A module that links the log, as the program's shared modules do.
#include "Helpers/Utilities/PZLogTrace.h"

extern "C" __attribute__((visibility("default"))) intptr_t tracerModuleSays(const char* name)
{
    return PZ_LOG("module [%@] loaded", QString::fromUtf8(name));
}
