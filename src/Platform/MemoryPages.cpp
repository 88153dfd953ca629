#include "Platform/MemoryPages.h"

#include "Platform/ParallelFor.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr size_t kTouchedBySeveral = size_t(8) << 20;
constexpr int kThreads = 4;

size_t pageSize()
{
    static const auto size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

void MemoryPages::populate(void* memory, size_t size)
{
    if (!memory || size == 0)
        return;
    const size_t page = pageSize();
    const auto begin = reinterpret_cast<uintptr_t>(memory) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(memory) + size;
    // One call for the whole range, without a trap a page.
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0)
        return;
    // An older kernel: a write to each page, of what it holds.
    auto* bytes = static_cast<volatile char*>(memory);
    for (size_t at = 0; at < size; at += page)
        bytes[at] = bytes[at];
}

void MemoryPages::populateOnThreads(void* memory, size_t size, int threads)
{
    if (threads <= 1) {
        populate(memory, size);
        return;
    }
    const size_t page = pageSize();
    const size_t share = (size / size_t(threads) + page - 1) / page * page;
    parallelFor(threads, [memory, size, share](int part) {
        const size_t from = size_t(part) * share;
        if (from < size)
            populate(static_cast<char*>(memory) + from, std::min(share, size - from));
    });
}

int MemoryPages::threadsFor(size_t size)
{
    return size >= kTouchedBySeveral ? kThreads : 1;
}
