// Counts the calls to the global operator new made by the program this file
// is linked into; the file replaces operator new and operator delete. Only
// standard C++, so that it links into every build of the tests.
#pragma once

#include <cstdint>

namespace kettochi::testing {

// Calls to any form of the global operator new so far.
std::uint64_t allocations();

// Allocations counted for one heap object made and freed on purpose: 1 when
// the counter is live (a figure of 0 elsewhere then means none).
std::uint64_t probe_allocations();

// Called on every allocation, after it is counted, unless null (the
// benchmarks keep call stacks with it).
void set_allocation_hook(void (*hook)());

}  // namespace kettochi::testing
