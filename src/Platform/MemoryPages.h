#pragma once
// Fresh memory costs a trap a page on its first write. A screen-sized buffer
// is eight thousand pages: taking them in one call, before the pass that
// writes the buffer, keeps the traps out of it.
#include <cstddef>

class MemoryPages {
public:
    // Makes every page of the range present and writable; its contents stay.
    // False when the kernel cannot do it in one call (nothing is done then).
    static bool populate(void* memory, size_t size);
    // The same over `parts` threads, each a run of whole pages: the kernel
    // takes faults of one range on several cores at once.
    static void populateInParts(void* memory, size_t size, int parts);
};
