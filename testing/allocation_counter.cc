/*
 * Replaces the global operator new and delete with versions over malloc and free that count each
 * request and then run an optional hook. The plain and array forms go through allocate, those with
 * an alignment through allocate_aligned, and each delete undoes the layout of its own kind. The
 * nothrow forms wrap the throwing path, so one request is counted once whichever form is used. The
 * count and the hook are atomics shared by all threads.
 */
#include "testing/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kettochi::testing {
namespace {

// Constant-initialised, so allocations made by static constructors before main are counted too.
std::atomic<std::uint64_t> g_count{0};
std::atomic<void (*)()> g_hook{nullptr};

void note() {
  g_count.fetch_add(1, std::memory_order_relaxed);
  // Loaded once, so a hook cleared by another thread cannot turn null between test and call. A
  // hook that allocates comes back here and must stop its own recursion.
  if (auto hook = g_hook.load(std::memory_order_relaxed)) hook();
}

// Where the probe's object is kept, so that the compiler cannot leave out
// the allocation.
int* volatile g_probe = nullptr;

}  // namespace

void* allocate(std::size_t n) {
  note();
  // malloc(0) may return null, which would look like a failure.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// An aligned block inside a plain one, the plain one's address kept just
// before it for the matching delete.
void* allocate_aligned(std::size_t n, std::align_val_t align) {
  note();
  // At least a pointer's size, so that the slot before the block is itself aligned for a void*.
  const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
  void* raw = std::malloc((n ? n : 1) + a + sizeof(void*));
  if (!raw) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  // Rounds up to a multiple of a. With 8-byte pointers, raw 0x1010 and a 64: start is 0x1018, p is
  // 0x1040, and raw is kept at 0x1038.
  void* p = reinterpret_cast<void*>((start + a - 1) / a * a);
  static_cast<void**>(p)[-1] = raw;
  return p;
}

void free_aligned(void* p) {
  // Deleting null is allowed, and there is no slot before it to read.
  if (p) std::free(static_cast<void**>(p)[-1]);
}

std::uint64_t allocations() { return g_count.load(std::memory_order_relaxed); }

std::uint64_t probe_allocations() {
  // Allocations by other threads in between are counted as well.
  const std::uint64_t before = allocations();
  g_probe = new int(1);
  delete g_probe;
  g_probe = nullptr;
  return allocations() - before;
}

void set_allocation_hook(void (*hook)()) { g_hook.store(hook, std::memory_order_relaxed); }

}  // namespace kettochi::testing

using kettochi::testing::allocate;
using kettochi::testing::allocate_aligned;
using kettochi::testing::free_aligned;

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }

void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program.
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
void operator delete(void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free_aligned(p); }
