#pragma once
// Counts every global operator new in the test executable that links it, to check that a physics step
// allocates nothing once warm. Link it into one executable only: it replaces the global allocator.
#include <cstddef>

namespace physics_test {

/// Allocations made through operator new since the program started.
std::size_t allocationCount();

} // namespace physics_test
