/*
 * Passes log lines to functions looked up in an optional shared library. A static initialiser
 * opens the library before main, g_tracer keeps the handle and three sinks, and an exit handler
 * clears them again. The line functions use the kept sinks, while the rarer trace calls look their
 * symbol up at each call. Without the library or the symbol, a call does nothing and those with a
 * result return 0.
 */
#include "Helpers/Utilities/PZLogTrace.h"

#include <dlfcn.h>
#include <mutex>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// Written once, before main, and at exit; read from any thread in between.
struct TracerBundle {
    void* bundle = nullptr;
    PLZTracerNarrowFn narrowSink = nullptr;
    PLZTracerWideFn wideSink = nullptr;
    PLZTracerNarrowFn collectingSink = nullptr;
    char path[PATH_MAX] = {};
};

// Its members start from constants, so it is ready before the initialiser below fills it.
TracerBundle g_tracer;

// The folder of the running executable, without the final slash.
bool executableFolder(char* out, size_t size)
{
    char exe[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return false;
    exe[n] = '\0';
    char* slash = strrchr(exe, '/');
    if (!slash)
        return false;
    *slash = '\0';
    if (strlen(exe) + 1 > size)
        return false;
    strcpy(out, exe);
    return true;
}

void* openBundle(const char* folder, const char* relative)
{
    char path[PATH_MAX];
    // A path cut short could name another file, so it is refused.
    if (snprintf(path, sizeof path, "%s/%s", folder, relative) >= static_cast<int>(sizeof path))
        return nullptr;
    // RTLD_NOW makes unresolved functions fail here instead of in a later log call; RTLD_LOCAL
    // keeps the bundle's symbols out of other modules' lookups.
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle)
        snprintf(g_tracer.path, sizeof g_tracer.path, "%s", path);
    return handle;
}

void* uncachedSymbol(const char* name)
{
    return g_tracer.bundle ? ::dlsym(g_tracer.bundle, name) : nullptr;
}

// The process's only static initialiser.
const bool g_tracerModuleInitialised = (initTracerModule(), true);

}  // namespace

// Resets the state without closing a handle, so call unloadTracerBundle first if a bundle is open.
// A symbol missing from the bundle leaves just its own sink null.
void loadTracerBundle()
{
    g_tracer = TracerBundle();
    char folder[PATH_MAX];
    if (!executableFolder(folder, sizeof folder))
        return;
    // The private frameworks folder first, then beside the executable.
    g_tracer.bundle = openBundle(folder, "../lib/ravelo/plztracer.bundle");
    if (!g_tracer.bundle)
        g_tracer.bundle = openBundle(folder, "plztracer.bundle");
    if (!g_tracer.bundle)
        return;
    g_tracer.narrowSink = reinterpret_cast<PLZTracerNarrowFn>(::dlsym(g_tracer.bundle, "PLZTRACERA"));
    g_tracer.wideSink = reinterpret_cast<PLZTracerWideFn>(::dlsym(g_tracer.bundle, "PLZTRACERW"));
    g_tracer.collectingSink = reinterpret_cast<PLZTracerNarrowFn>(::dlsym(g_tracer.bundle, "TRACERCOLLECTTRACERA"));
}

void unloadTracerBundle()
{
    // The sinks go first, since their addresses are invalid once the bundle is closed. The path
    // may stay, because tracerBundlePath tests the handle.
    g_tracer.narrowSink = nullptr;
    g_tracer.wideSink = nullptr;
    g_tracer.collectingSink = nullptr;
    if (g_tracer.bundle)
        ::dlclose(g_tracer.bundle);
    g_tracer.bundle = nullptr;
}

// Later calls do nothing, even after an unload; loadTracerBundle is the way to load again.
void initTracerModule()
{
    (void)g_tracerModuleInitialised;
    // Every shared module that links the log brings this initialiser along,
    // bound to the program's copy, and runs it as it loads, while other
    // threads may be logging: only the first run loads the tracer.
    static std::once_flag once;
    std::call_once(once, [] {
        loadTracerBundle();
        ::atexit(unloadTracerBundle);
    });
}

// Gives the one path that was opened, not the places tried; empty when no bundle is open.
const char* tracerBundlePath()
{
    return g_tracer.bundle ? g_tracer.path : "";
}

bool tracerHasNarrowSink()
{
    return g_tracer.narrowSink != nullptr;
}

intptr_t logTraceText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // "%s" keeps per-cent signs inside the message from being read twice.
    return logTraceLineA("%s", utf8.constData());
}

intptr_t logTraceLineA(const char* format, ...)
{
    // One read into a local makes the test and the call use the same pointer.
    PLZTracerNarrowFn sink = g_tracer.narrowSink;
    if (!sink)
        return 0;
    va_list args;
    va_start(args, format);
    const intptr_t result = sink("", format, args);
    va_end(args);
    return result;
}

intptr_t logTraceLineW(const wchar_t* format, ...)
{
    PLZTracerWideFn sink = g_tracer.wideSink;
    if (!sink)
        return 0;
    va_list args;
    va_start(args, format);
    const intptr_t result = sink(L"", format, args);
    va_end(args);
    return result;
}

intptr_t collectTraceLineA(const char* format, ...)
{
    PLZTracerNarrowFn sink = g_tracer.collectingSink;
    if (!sink)
        return 0;
    va_list args;
    va_start(args, format);
    const intptr_t result = sink("", format, args);
    va_end(args);
    return result;
}

// dlsym checks no types, so the cast here and in the functions below must match the bundle's own
// signature.
void traceModelVersion(intptr_t first, intptr_t second)
{
    if (auto fn = reinterpret_cast<void (*)(intptr_t, intptr_t)>(uncachedSymbol("PZMODELVERSION")))
        fn(first, second);
}

void traceMeetInfo(intptr_t first, intptr_t second)
{
    if (auto fn = reinterpret_cast<void (*)(intptr_t, intptr_t)>(uncachedSymbol("PZMEETINFO")))
        fn(first, second);
}

// A result of 0 can also mean that the bundle has no such function.
int32_t traceCrashReport()
{
    if (auto fn = reinterpret_cast<int32_t (*)()>(uncachedSymbol("PZCRASHREPORT")))
        return fn();
    return 0;
}

void enableTraceCollect(intptr_t value)
{
    if (auto fn = reinterpret_cast<void (*)(intptr_t)>(uncachedSymbol("TRACERCOLLECTENABLE")))
        fn(value);
}
