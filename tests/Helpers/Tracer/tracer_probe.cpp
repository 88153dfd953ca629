// Writes a fixed set of log lines and prints what each call returned.
#include "Helpers/Utilities/PZLogTrace.h"

#include <cstdio>

int main()
{
    const intptr_t plain = PZ_LOG("state = %d", 2);
    const intptr_t literal = PZ_LOG("name [%@]", QStringLiteral("100% %d %@ done"));
    const intptr_t error = PZ_LOG_ERROR("failed [%@]", QStringLiteral("x"));
    const intptr_t utf8 = PZ_LOG("text [%@]", QString::fromUtf8("Grüße"));
    const intptr_t wide = logTraceLineW(L"%ls", L"wide line");
    const int32_t crash = traceCrashReport();
    std::printf("%ld %ld %ld %ld %ld %d %s\n", long(plain), long(literal), long(error), long(utf8), long(wide),
                int(crash), tracerBundlePath());
    return 0;
}
