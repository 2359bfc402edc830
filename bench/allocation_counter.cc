#include "bench/allocation_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace kettochi::bench {
namespace {

std::atomic<std::uint64_t> g_count{0};

constexpr int kMaxTraces = 64;
constexpr int kDepth = 32;
void* g_frames[kMaxTraces][kDepth];
int g_depth[kMaxTraces];
int g_traced = 0;
bool g_tracing = false;
bool g_in_trace = false;

void note() {
  g_count.fetch_add(1, std::memory_order_relaxed);
  if (!g_tracing || g_in_trace || g_traced >= kMaxTraces) return;
  g_in_trace = true;
  g_depth[g_traced] = backtrace(g_frames[g_traced], kDepth);
  ++g_traced;
  g_in_trace = false;
}

void* allocate(std::size_t n) {
  note();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t n, std::align_val_t align) {
  note();
  void* p = nullptr;
  const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
  if (posix_memalign(&p, a, n ? n : 1) == 0) return p;
  throw std::bad_alloc();
}

}  // namespace

std::uint64_t allocations() { return g_count.load(std::memory_order_relaxed); }

namespace {
// Where the probe's object is kept, so that the compiler cannot leave out
// the allocation.
int* volatile g_probe = nullptr;
}  // namespace

std::uint64_t probe_allocations() {
  const std::uint64_t before = allocations();
  g_probe = new int(1);
  delete g_probe;
  g_probe = nullptr;
  return allocations() - before;
}

void trace_allocations(bool on) {
  if (on) {
    // The first call loads the unwinder, which allocates; do it now.
    void* frame[1];
    backtrace(frame, 1);
  }
  g_tracing = on;
}

void print_traced_allocations(int fd) {
  const bool was = g_tracing;
  g_tracing = false;
  for (int i = 0; i < g_traced; ++i) {
    dprintf(fd, "allocation %d:\n", i + 1);
    backtrace_symbols_fd(g_frames[i], g_depth[i], fd);
  }
  g_traced = 0;
  g_tracing = was;
}

}  // namespace kettochi::bench

using kettochi::bench::allocate;
using kettochi::bench::allocate_aligned;

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return allocate_aligned(n, a);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept {
  return operator new(n, a, t);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
