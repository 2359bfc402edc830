// What a key script makes the program do, counted in-process: screens
// entered, typewriter pauses, console bytes, and heap allocations in a first
// run and after a warm-up run. The process figures take their nominal pause time from here.
//
//   kettochi_session_facts --full-session   writes the whole-session key script
//   kettochi_session_facts [--where] < KEYS  prints the counts as JSON; with
//                                            --where, the call stacks of the
//                                            counted allocations go to stderr
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "bench/allocation_counter.h"
#include "bench/session.h"

namespace {

int usage() {
  std::fputs("usage: kettochi_session_facts [--full-session | --where] < KEYS\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kettochi::bench;
  // Made before main: the screens' tables, converted to Shift-JIS once.
  const std::uint64_t startup_allocs = allocations();
  bool where = false;
  if (argc == 2 && std::strcmp(argv[1], "--full-session") == 0) {
    const std::string keys = full_session_keys();
    std::fwrite(keys.data(), 1, keys.size(), stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--where") == 0) {
    where = true;
  } else if (argc != 1) {
    return usage();
  }
  const std::string keys{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

  // The first run, start-up included (the screens' tables are made before
  // main, so this is what the first pass over each screen adds).
  NullOutput null;
  const std::uint64_t first_before = allocations();
  const SessionCount count = count_session(keys, null);
  const std::uint64_t first_allocs = allocations() - first_before;
  Utf8Output first_utf8;
  const std::uint64_t first_utf8_before = allocations();
  count_session(keys, first_utf8);
  const std::uint64_t first_utf8_allocs = allocations() - first_utf8_before;

  // Allocations per screen, after a warm-up run, drawing into nothing and
  // through the UTF-8 layer.
  CountingPause pause;
  NullOutput warm_null;
  draw_session(keys, warm_null, pause);
  NullOutput out_null;
  if (where) trace_allocations(true);
  std::uint64_t before = allocations();
  draw_session(keys, out_null, pause);
  const std::uint64_t null_allocs = allocations() - before;
  if (where) {
    trace_allocations(false);
    std::fputs("== drawing into nothing ==\n", stderr);
    print_traced_allocations(STDERR_FILENO);
  }

  Utf8Output warm_utf8;
  draw_session(keys, warm_utf8, pause);
  Utf8Output out_utf8;
  if (where) trace_allocations(true);
  before = allocations();
  draw_session(keys, out_utf8, pause);
  const std::uint64_t utf8_allocs = allocations() - before;
  if (where) {
    std::fputs("== through the UTF-8 layer ==\n", stderr);
    print_traced_allocations(STDERR_FILENO);
    trace_allocations(false);
  }

  std::printf(
      "{\"keys\": %zu, \"keys_used\": %zu, \"screens\": %llu, \"pauses\": %llu, \"console_bytes\": %llu, "
      "\"writes\": %llu, \"host_bytes\": %llu, \"closed\": %s, \"allocations\": %llu, "
      "\"allocations_utf8\": %llu, \"first_run_allocations\": %llu, \"first_run_allocations_utf8\": %llu, "
      "\"startup_allocations\": %llu, \"allocation_probe\": %llu}\n",
      keys.size(), count.keys_used, static_cast<unsigned long long>(count.screens),
      static_cast<unsigned long long>(count.pauses), static_cast<unsigned long long>(count.bytes),
      static_cast<unsigned long long>(count.writes), static_cast<unsigned long long>(out_utf8.host_bytes()),
      count.closed ? "true" : "false", static_cast<unsigned long long>(null_allocs),
      static_cast<unsigned long long>(utf8_allocs), static_cast<unsigned long long>(first_allocs),
      static_cast<unsigned long long>(first_utf8_allocs), static_cast<unsigned long long>(startup_allocs),
      static_cast<unsigned long long>(probe_allocations()));
  return 0;
}
