/*
 * Starts the helper threads, works on part 0 meanwhile, then joins them: with 4 parts, three
 * helpers take 1 to 3.
 */
#include "Threading/ParallelFor.h"

#include <thread>
#include <vector>

void parallelFor(int parts, const std::function<void(int part)>& work)
{
    if (parts <= 0)
        return;
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(parts - 1));
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back(work, part);
    work(0);
    for (std::thread& helper : helpers)
        helper.join();
}
