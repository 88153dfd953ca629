/*
 * Faults memory in ahead of use through madvise, either in one call or as page-sized runs that
 * parallelFor spreads over threads.
 */
#include "Platform/MemoryPages.h"

#include "Threading/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

bool MemoryPages::populate(void* memory, size_t size)
{
    if (!memory || size == 0)
        return true;
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise refuses a start that is not on a page boundary: with 4096-byte pages, address 5000
    // is rounded down to 4096.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(memory) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + size;
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

void MemoryPages::populateInParts(void* memory, size_t size, int parts)
{
    if (!memory || size == 0 || parts <= 1) {
        populate(memory, size);
        return;
    }
    static const auto page = size_t(sysconf(_SC_PAGESIZE));
    const size_t pages = (size + page - 1) / page;
    auto* start = static_cast<char*>(memory);
    parallelFor(parts, [&](int part) {
        // Multiplying before dividing spreads the remainder: 10 pages in 4 parts start at pages 0,
        // 2, 5 and 7.
        const size_t first = pages * size_t(part) / size_t(parts) * page;
        const size_t last = std::min(size, pages * size_t(part + 1) / size_t(parts) * page);
        if (last > first)
            populate(start + first, last - first);
    });
}
