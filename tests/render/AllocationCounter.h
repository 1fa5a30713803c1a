#pragma once
// Counts every global operator new in the test executable, to check that drawing a frame allocates
// nothing once warm.
#include <cstddef>

namespace gwtest {

/// Allocations made through operator new since the program started.
std::size_t allocationCount();

} // namespace gwtest
