// Counts the calls to the global operator new made by the program this file
// is linked into; the file replaces operator new and operator delete.
#pragma once

#include <cstdint>

namespace kettochi::bench {

// Calls to any form of the global operator new so far.
std::uint64_t allocations();

// Allocations counted for one heap object made and freed on purpose: 1 when
// the counter is live (a figure of 0 elsewhere then means none).
std::uint64_t probe_allocations();

// While on, keeps the call stack of each allocation (the first few dozen) for
// print_traced_allocations; off by default.
void trace_allocations(bool on);
// Writes the kept call stacks to `fd`, one frame a line, and forgets them.
void print_traced_allocations(int fd);

}  // namespace kettochi::bench
