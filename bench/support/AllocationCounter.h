#pragma once
// Counts every heap allocation of the binary that links AllocationCounter.cpp: the C allocator's
// entry points (malloc, calloc, realloc, the aligned ones) are replaced in that binary and forward
// to the C library, so operator new, the C++ library, Bullet, Detour and ENet are all counted.
// Not for sanitizer builds, which replace the allocator themselves.
#include <cstdint>

namespace benchsupport {
// Allocations (including reallocations) made so far, by any thread.
uint64_t Allocations();
}  // namespace benchsupport
