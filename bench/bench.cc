// In-process figures: drawing a whole session, and translating its console
// stream for a UTF-8, a Shift-JIS and an EUC-JP terminal with the program's
// own translation and with iconv(3).
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/session.h"
#include "terminal/pacing.h"
#include "terminal/terminal.h"

namespace kettochi::bench {
namespace {

const std::string& session_keys() {
  static const std::string keys = full_session_keys();
  return keys;
}

// Checks the key script once, so that no figure comes from a session that
// ended early.
bool script_is_whole(benchmark::State& state) {
  NullOutput null;
  const SessionCount count = count_session(session_keys(), null);
  if (count.closed && count.keys_used == session_keys().size()) return true;
  state.SkipWithError("the key script does not reach the closing screen");
  return false;
}

// The terminals the figures are taken for: each host encoding, with the
// name iconv(3) knows it by.
struct Host {
  const char* name;
  terminal::Encoding encoding;
  const char* iconv_name;
};
constexpr Host kHosts[] = {
    {"utf8", terminal::Encoding::kUtf8, "UTF-8"},
    {"sjis", terminal::Encoding::kShiftJis, "CP932"},
    {"eucjp", terminal::Encoding::kEucJp, "EUC-JP"},
};

// Heap allocations per screen entered, counted over one session after a
// warm-up session on the same kind of output, each made by `make`.
template <typename Make>
double allocations_per_screen(std::uint64_t screens, Make make) {
  CountingPause pause;
  {
    auto warm = make();
    draw_session(session_keys(), *warm, pause);
  }
  auto out = make();
  const std::uint64_t before = allocations();
  draw_session(session_keys(), *out, pause);
  return static_cast<double>(allocations() - before) / static_cast<double>(screens);
}

// A whole session drawn into an output that discards, with no pause.
void BM_Session(benchmark::State& state) {
  if (!script_is_whole(state)) return;
  NullOutput null;
  const SessionCount count = count_session(session_keys(), null);
  const double per_screen = allocations_per_screen(count.screens, [] { return std::make_unique<NullOutput>(); });
  for (auto _ : state) {
    NullOutput out;
    CountingPause pause;
    draw_session(session_keys(), out, pause);
    benchmark::DoNotOptimize(pause.count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count.bytes));
  state.counters["screens"] = static_cast<double>(count.screens);
  state.counters["pauses"] = static_cast<double>(count.pauses);
  state.counters["console_bytes"] = static_cast<double>(count.bytes);
  state.counters["writes"] = static_cast<double>(count.writes);
  state.counters["allocs_per_screen"] = per_screen;
  state.counters["alloc_probe"] = static_cast<double>(probe_allocations());
}
BENCHMARK(BM_Session)->Unit(benchmark::kMicrosecond);

// The same session through the translation for a host encoding, as the
// real terminal writes it (one reused buffer, cleared at each write), the
// result discarded.
void BM_SessionTranslated(benchmark::State& state, Host h) {
  if (!script_is_whole(state)) return;
  NullOutput null;
  const SessionCount count = count_session(session_keys(), null);
  const double per_screen =
      allocations_per_screen(count.screens, [&] { return std::make_unique<TranslatedOutput>(h.encoding); });
  std::uint64_t host_bytes = 0;
  for (auto _ : state) {
    TranslatedOutput out(h.encoding);
    CountingPause pause;
    draw_session(session_keys(), out, pause);
    host_bytes = out.host_bytes();
    benchmark::DoNotOptimize(host_bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count.bytes));
  state.counters["screens"] = static_cast<double>(count.screens);
  state.counters["host_bytes"] = static_cast<double>(host_bytes);
  state.counters["allocs_per_screen"] = per_screen;
  state.counters["alloc_probe"] = static_cast<double>(probe_allocations());
}

// The console stream of a whole session, one entry per write, and after
// which writes the program paused (where it sends what it gathered).
struct Recorded {
  std::vector<std::string> writes;
  std::vector<bool> pause_after;
};
const Recorded& recorded() {
  static const Recorded r = [] {
    struct Marking final : console::Pause {
      explicit Marking(RecordingOutput& o) : out(o) {}
      bool pause() override {
        after.resize(out.writes.size(), false);
        if (!after.empty()) after.back() = true;
        return true;
      }
      RecordingOutput& out;
      std::vector<bool> after;
    };
    RecordingOutput rec;
    Marking pause(rec);
    draw_session(session_keys(), rec, pause);
    pause.after.resize(rec.writes.size(), false);
    return Recorded{rec.writes, pause.after};
  }();
  return r;
}
const std::vector<std::string>& recorded_writes() { return recorded().writes; }

std::uint64_t recorded_bytes() {
  std::uint64_t n = 0;
  for (const std::string& w : recorded_writes()) n += w.size();
  return n;
}

// One pass of the recorded stream, write by write, through the terminal the
// real program writes through, translating for `encoding`, gathered between
// pauses and sent at each, as the program sends it (the whole stream as one
// write: sent at its end). Returns the bytes the host would receive.
class LayerPass {
 public:
  explicit LayerPass(terminal::Encoding encoding) : encoding_(encoding) {}
  std::uint64_t operator()(const std::vector<std::string>& writes) {
    CountingHost host;
    terminal::Terminal term(encoding_, host, {}, terminal::HostKind::kStream,
                            terminal::Sending::kGathered);
    const std::vector<bool>& pauses = recorded().pause_after;
    const bool marked = &writes == &recorded_writes();
    for (std::size_t i = 0; i < writes.size(); ++i) {
      term.write(writes[i]);
      if (marked && pauses[i]) term.flush();
    }
    term.flush();
    return host.bytes();
  }

 private:
  terminal::Encoding encoding_;
};

// One pass of the same stream through iconv(3) from code page 932 to
// `to`, write by write. A lead byte left at the end of a write is carried to
// the next one (the typewriter writes the two bytes of a character
// separately); a byte iconv rejects is skipped. This converts text only:
// nothing here tracks the cursor, widths, renditions or the screen, as the
// translation does.
class IconvPass {
 public:
  IconvPass(const std::vector<std::string>& writes, const char* to) : cd_(iconv_open(to, "CP932")) {
    std::size_t longest = 0;
    for (const std::string& w : writes) longest = std::max(longest, w.size());
    input_.assign(longest + 2, '\0');
    output_.assign(4 * longest + 16, '\0');
  }
  ~IconvPass() {
    if (ok()) iconv_close(cd_);
  }
  IconvPass(const IconvPass&) = delete;
  IconvPass& operator=(const IconvPass&) = delete;

  [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  std::uint64_t skipped = 0;  // in the last pass
  bool overflowed = false;

  std::uint64_t operator()(const std::vector<std::string>& writes) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::uint64_t host_bytes = 0;
    skipped = 0;
    std::size_t carried = 0;
    for (const std::string& w : writes) {
      char* in;
      std::size_t in_left;
      if (carried) {
        std::copy(w.begin(), w.end(), input_.begin() + static_cast<std::ptrdiff_t>(carried));
        in = input_.data();
        in_left = carried + w.size();
      } else {
        in = const_cast<char*>(w.data());
        in_left = w.size();
      }
      carried = 0;
      char* out = output_.data();
      std::size_t out_left = output_.size();
      while (in_left > 0) {
        if (iconv(cd_, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) break;
        if (errno == EILSEQ) {
          ++in;
          --in_left;
          ++skipped;
        } else if (errno == EINVAL) {
          std::copy(in, in + in_left, input_.begin());
          carried = in_left;
          break;
        } else {
          overflowed = true;
          break;
        }
      }
      host_bytes += output_.size() - out_left;
      benchmark::DoNotOptimize(output_.data());
    }
    return host_bytes;
  }

 private:
  iconv_t cd_;
  std::string input_;
  std::string output_;
};

void BM_Translation(benchmark::State& state, Host h) {
  if (!script_is_whole(state)) return;
  const auto& writes = recorded_writes();
  LayerPass pass(h.encoding);
  std::uint64_t host_bytes = 0;
  for (auto _ : state) host_bytes = pass(writes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recorded_bytes()));
  state.counters["writes"] = static_cast<double>(writes.size());
  state.counters["host_bytes"] = static_cast<double>(host_bytes);
}

void BM_Iconv(benchmark::State& state, Host h) {
  if (!script_is_whole(state)) return;
  const auto& writes = recorded_writes();
  IconvPass pass(writes, h.iconv_name);
  if (!pass.ok()) return state.SkipWithError("iconv_open failed");
  std::uint64_t host_bytes = 0;
  for (auto _ : state) host_bytes = pass(writes);
  if (pass.overflowed) return state.SkipWithError("iconv: the output buffer was too small");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recorded_bytes()));
  state.counters["writes"] = static_cast<double>(writes.size());
  state.counters["host_bytes"] = static_cast<double>(host_bytes);
  state.counters["skipped_bytes"] = static_cast<double>(pass.skipped);
}

// The whole stream as a single write, for comparison with the real
// terminal's write by write.
const std::vector<std::string>& recorded_stream_whole() {
  static const std::vector<std::string> whole = [] {
    std::string all;
    for (const std::string& w : recorded_writes()) all += w;
    return std::vector<std::string>{all};
  }();
  return whole;
}

// The two side by side: each iteration times one pass of each, in turns
// (which goes first alternates), so that both see the same machine. The
// counter "layer_over_iconv" is the translation's speed over iconv's: above
// 1, the translation is faster. Argument 0: write by write, as recorded; 1:
// the stream as one write.
void BM_TranslationVsIconv(benchmark::State& state, Host h) {
  if (!script_is_whole(state)) return;
  const auto& writes = state.range(0) == 0 ? recorded_writes() : recorded_stream_whole();
  LayerPass layer(h.encoding);
  IconvPass conv(writes, h.iconv_name);
  if (!conv.ok()) return state.SkipWithError("iconv_open failed");
  using Clock = std::chrono::steady_clock;
  Clock::duration layer_time{}, iconv_time{};
  bool layer_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_layer = (turn == 0) == layer_first;
      const auto start = Clock::now();
      benchmark::DoNotOptimize(run_layer ? layer(writes) : conv(writes));
      (run_layer ? layer_time : iconv_time) += Clock::now() - start;
    }
    layer_first = !layer_first;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["layer_us"] = std::chrono::duration<double, std::micro>(layer_time).count() / n;
  state.counters["iconv_us"] = std::chrono::duration<double, std::micro>(iconv_time).count() / n;
  if (conv.overflowed) return state.SkipWithError("iconv: the output buffer was too small");
  state.counters["skipped_bytes"] = static_cast<double>(conv.skipped);
  state.counters["layer_over_iconv"] =
      std::chrono::duration<double>(iconv_time).count() / std::chrono::duration<double>(layer_time).count();
}

// One of each for every host encoding, named after it: BM_Translation/sjis.
const bool registered = [] {
  for (const Host& h : kHosts) {
    const std::string name = h.name;
    benchmark::RegisterBenchmark(("BM_SessionTranslated/" + name).c_str(), BM_SessionTranslated, h)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Translation/" + name).c_str(), BM_Translation, h)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Iconv/" + name).c_str(), BM_Iconv, h)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_TranslationVsIconv/" + name).c_str(), BM_TranslationVsIconv, h)
        ->ArgName("whole")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// For the real binary's figures: what one typewriter pause costs on this
// machine, made the way the real terminal makes it (a poll timeout of the
// pause).
void BM_Pause(benchmark::State& state) {
  const int pause_ms =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(terminal::kTypewriterPause).count());
  for (auto _ : state) {
    poll(nullptr, 0, pause_ms);
  }
}
BENCHMARK(BM_Pause)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace kettochi::bench

BENCHMARK_MAIN();
