#pragma once
// Fresh memory costs a page fault a page on its first write, most of it
// zeroing the page. A screen-sized buffer is eight thousand pages: taking them
// up front, a range at a time where the kernel can and on a few threads, keeps
// them out of the pass that then writes the buffer (or out of the server's
// wait for it).
#include <cstddef>

class MemoryPages {
public:
    // Makes every page of the range present and writable; its contents stay.
    static void populate(void* memory, size_t size);
    // The same on `threads` threads, the caller's among them.
    static void populateOnThreads(void* memory, size_t size, int threads);
    // The threads worth it for `size` bytes: one for a small range.
    static int threadsFor(size_t size);
};
