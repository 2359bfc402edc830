/*
 * Passes on the counts kept by the testing counter and adds call stacks: while tracing is on, a
 * hook stores them in fixed arrays, which need no heap, until printing empties the list.
 */
#include "bench/allocation_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>

#include "testing/allocation_counter.h"

namespace kettochi::bench {
namespace {

constexpr int kMaxTraces = 64;
constexpr int kDepth = 32;
void* g_frames[kMaxTraces][kDepth];
int g_depth[kMaxTraces];
int g_traced = 0;
bool g_in_trace = false;
bool g_tracing = false;

void keep_trace() {
  // backtrace may itself allocate and re-enter this hook; the flag stops that. Once 64 stacks are
  // held, further ones are dropped.
  if (g_in_trace || g_traced >= kMaxTraces) return;
  g_in_trace = true;
  g_depth[g_traced] = backtrace(g_frames[g_traced], kDepth);
  ++g_traced;
  g_in_trace = false;
}

}  // namespace

std::uint64_t allocations() { return testing::allocations(); }

std::uint64_t probe_allocations() { return testing::probe_allocations(); }

void trace_allocations(bool on) {
  if (on) {
    // The first call loads the unwinder, which allocates; do it now.
    void* frame[1];
    backtrace(frame, 1);
  }
  g_tracing = on;
  testing::set_allocation_hook(on ? keep_trace : nullptr);
}

void print_traced_allocations(int fd) {
  // Printing may allocate, so the hook stays off until the list is written; g_tracing tells
  // whether to put it back.
  testing::set_allocation_hook(nullptr);
  for (int i = 0; i < g_traced; ++i) {
    dprintf(fd, "allocation %d:\n", i + 1);
    backtrace_symbols_fd(g_frames[i], g_depth[i], fd);
  }
  g_traced = 0;
  if (g_tracing) testing::set_allocation_hook(keep_trace);
}

}  // namespace kettochi::bench
