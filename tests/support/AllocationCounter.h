#pragma once
// Counts every global operator new in the test executable that links it, to check that a physics step or a
// drawn frame allocates nothing once warm. It replaces the global allocator of the whole executable.
#include <cstddef>

namespace testing_support {

/// Allocations made through operator new since the program started.
std::size_t allocationCount();

} // namespace testing_support
