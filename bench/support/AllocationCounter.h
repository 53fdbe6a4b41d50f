#pragma once
// Counts heap allocations made by the benchmark binary that includes AllocationCounter.cpp.
#include <cstdint>

namespace benchsupport {
uint64_t Allocations();
}
