// Logs numbered lines on a thread of its own while the main thread loads the
// modules named on the command line; prints how many lines it wrote, how many
// found no tracer, how many modules' lines found none, and how often the
// tracer was opened (the log's own opens pass through dlopen below: a tracer
// opened again shows, whether or not a line fell into the gap).
#include "Helpers/Utilities/PZLogTrace.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <thread>

namespace {
std::atomic<int> g_tracerOpens{0};
}

// Every dlopen of the program and of the modules bound to it comes here.
extern "C" void* dlopen(const char* file, int mode)
{
    using Open = void* (*)(const char*, int);
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "dlopen"));
    void* handle = real(file, mode);
    const char* tracer = "plztracer.bundle";
    const size_t length = file ? std::strlen(file) : 0;
    if (handle && length >= std::strlen(tracer) && std::strcmp(file + length - std::strlen(tracer), tracer) == 0)
        ++g_tracerOpens;
    return handle;
}

int main(int argc, char** argv)
{
    std::atomic<bool> loaded{false};
    std::atomic<int> written{0};
    std::atomic<int> lost{0};
    std::thread logger([&] {
        for (int n = 0; !loaded || n < 2000; ++n) {
            if (PZ_LOG("line %d", n) != 42)
                ++lost;
            written = n + 1;
        }
    });
    while (written < 100)
        std::this_thread::yield();
    int modulesLost = 0;
    for (int i = 1; i < argc; ++i) {
        void* module = ::dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        auto says = module ? reinterpret_cast<intptr_t (*)(const char*)>(::dlsym(module, "tracerModuleSays")) : nullptr;
        if (!says) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[i], ::dlerror());
            return 2;
        }
        if (says(argv[i]) != 42)
            ++modulesLost;
    }
    loaded = true;
    logger.join();
    std::printf("%d %d %d %d\n", written.load(), lost.load(), modulesLost, g_tracerOpens.load());
    return 0;
}
