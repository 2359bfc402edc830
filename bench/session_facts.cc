// What a key script makes the program do, counted in-process: screens
// entered, typewriter pauses, console bytes, and heap allocations in a first
// run and after a warm-up run, drawing into nothing and through the
// translation for each host encoding. The process figures take their nominal pause time from here.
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

  // Allocations per screen, after a warm-up run, drawing into nothing.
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

  // The same through the translation for each host encoding: a first run on
  // a new terminal, then a run after a warm-up one.
  struct Translated {
    const char* name;
    kettochi::terminal::Encoding encoding;
    std::uint64_t first = 0, after_warm_up = 0, host_bytes = 0;
  } translated[] = {
      {"utf8", kettochi::terminal::Encoding::kUtf8},
      {"sjis", kettochi::terminal::Encoding::kShiftJis},
      {"eucjp", kettochi::terminal::Encoding::kEucJp},
  };
  for (Translated& t : translated) {
    TranslatedOutput first(t.encoding);
    before = allocations();
    count_session(keys, first);
    t.first = allocations() - before;
    TranslatedOutput warm(t.encoding);
    draw_session(keys, warm, pause);
    TranslatedOutput out(t.encoding);
    if (where) trace_allocations(true);
    before = allocations();
    draw_session(keys, out, out);
    t.after_warm_up = allocations() - before;
    t.host_bytes = out.host_bytes();
    if (where) {
      std::fprintf(stderr, "== through the translation for %s ==\n", t.name);
      print_traced_allocations(STDERR_FILENO);
      trace_allocations(false);
    }
  }

  std::printf(
      "{\"keys\": %zu, \"keys_used\": %zu, \"screens\": %llu, \"pauses\": %llu, \"console_bytes\": %llu, "
      "\"writes\": %llu, \"closed\": %s, \"allocations\": %llu, \"first_run_allocations\": %llu, ",
      keys.size(), count.keys_used, static_cast<unsigned long long>(count.screens),
      static_cast<unsigned long long>(count.pauses), static_cast<unsigned long long>(count.bytes),
      static_cast<unsigned long long>(count.writes), count.closed ? "true" : "false",
      static_cast<unsigned long long>(null_allocs), static_cast<unsigned long long>(first_allocs));
  for (const Translated& t : translated)
    std::printf("\"host_bytes_%s\": %llu, \"allocations_%s\": %llu, \"first_run_allocations_%s\": %llu, ", t.name,
                static_cast<unsigned long long>(t.host_bytes), t.name,
                static_cast<unsigned long long>(t.after_warm_up), t.name, static_cast<unsigned long long>(t.first));
  std::printf("\"startup_allocations\": %llu, \"allocation_probe\": %llu}\n",
              static_cast<unsigned long long>(startup_allocs), static_cast<unsigned long long>(probe_allocations()));
  return 0;
}
