#pragma once
// The log facility. Lines go to the optional tracer bundle "plztracer.bundle"
// (looked up before main) and are dropped without it. The application keeps
// no log file of its own. Never pass passwords, tokens or access codes.
#include "Platform/StringFormat.h"

#include <QString>
#include <cstdint>

// Sink functions of the tracer bundle.
using PLZTracerNarrowFn = intptr_t (*)(const char* module, const char* format, va_list args);
using PLZTracerWideFn = intptr_t (*)(const wchar_t* module, const wchar_t* format, va_list args);

bool tracerHasNarrowSink();
// Formats nothing: hands "%s" and the UTF-8 text to the narrow sink.
intptr_t logTraceText(const QString& text);

// "%@"-style format and its arguments, filled in one pass.
template <typename... Args>
intptr_t logTraceLine(const QString& format, const Args&... args)
{
    if (!tracerHasNarrowSink())
        return 0;
    return logTraceText(StringFormat::fill(format, args...));
}

intptr_t logTraceLineA(const char* format, ...) __attribute__((format(printf, 1, 2)));
intptr_t logTraceLineW(const wchar_t* format, ...);
intptr_t collectTraceLineA(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceModelVersion(intptr_t first, intptr_t second);
void traceMeetInfo(intptr_t first, intptr_t second);
int32_t traceCrashReport();
void enableTraceCollect(intptr_t value);

void loadTracerBundle();
void unloadTracerBundle();
void initTracerModule();

// Where loadTracerBundle looked, first place first (for diagnostics and tests).
const char* tracerBundlePath();

// Every log line starts with the writing function's full name and line.
#define PZ_LOG(msg, ...) \
    logTraceLine(QStringLiteral("%s [line# %d] : >" msg), __PRETTY_FUNCTION__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define PZ_LOG_ERROR(msg, ...)                                                                                    \
    logTraceLine(QStringLiteral("%s [line# %d] : *** ERROR ****** >" msg "< *************"), __PRETTY_FUNCTION__, \
                 __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define PZ_LOG_ENTRY() PZ_LOG("")
