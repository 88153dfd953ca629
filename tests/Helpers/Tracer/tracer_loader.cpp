// Logs numbered lines on a thread of its own while the main thread loads the
// modules named on the command line; prints how many lines it wrote, how many
// found no tracer, and how many modules' lines found none.
#include "Helpers/Utilities/PZLogTrace.h"

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <thread>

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
    std::printf("%d %d %d\n", written.load(), lost.load(), modulesLost);
    return 0;
}
