#pragma once
// The one way a call fans its work out over threads: parts 1 .. parts - 1 on
// threads of their own, part 0 on the caller's, and back once all are done.
// For work that is split once and joined in the same call (bands of a
// picture, ranges of a list); work that must keep an order goes to a
// PZSerialQueue instead. `work` must not throw.
#include <functional>

void parallelFor(int parts, const std::function<void(int part)>& work);
