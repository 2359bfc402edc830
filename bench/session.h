// What the benchmarks share: consoles that go nowhere, keep each write or
// translate for a terminal of each encoding, the key script of a whole session, and a
// count of what a session did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "terminal/terminal.h"

namespace kettochi::bench {

// A whole session typed ahead: the tests' (testing::whole_session()).
std::string full_session_keys();

// Discards everything.
class NullOutput final : public console::Output {
 public:
  bool write(std::string_view) override { return true; }
};

// Keeps each write as it came.
class RecordingOutput final : public console::Output {
 public:
  bool write(std::string_view bytes) override {
    writes.emplace_back(bytes);
    return true;
  }
  std::vector<std::string> writes;
};

// Counts what a host receives, and discards it.
class CountingHost final : public terminal::HostOutput {
 public:
  bool write(std::string_view bytes) override {
    bytes_ += bytes.size();
    return true;
  }
  [[nodiscard]] std::uint64_t bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

// Translates for a terminal of `encoding` through the same terminal the real
// program writes through, write by write, gathered as the program gathers
// them and sent at each pause (as the pause, it returns at once), and
// discards the result.
class TranslatedOutput final : public console::Output, public console::Pause {
 public:
  explicit TranslatedOutput(terminal::Encoding encoding)
      : terminal_(encoding, host_, {}, terminal::HostKind::kStream,
                  terminal::Sending::kGathered) {}
  bool write(std::string_view bytes) override { return terminal_.write(bytes); }
  bool pause() override { return terminal_.flush(); }
  // What the host received, everything gathered sent.
  [[nodiscard]] std::uint64_t host_bytes() {
    terminal_.flush();
    return host_.bytes();
  }

 private:
  CountingHost host_;
  terminal::Terminal terminal_;
};

// Counts the bytes on their way to another output.
class CountingOutput final : public console::Output {
 public:
  explicit CountingOutput(console::Output& next) : next_(next) {}
  bool write(std::string_view bytes) override {
    bytes_ += bytes.size();
    ++writes_;
    return next_.write(bytes);
  }
  [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
  [[nodiscard]] std::uint64_t writes() const { return writes_; }

 private:
  console::Output& next_;
  std::uint64_t bytes_ = 0;
  std::uint64_t writes_ = 0;
};

// Answers reads from a script, then reports the end of input.
class ScriptKeys final : public console::Keys {
 public:
  explicit ScriptKeys(std::string_view keys) : keys_(keys) {}
  std::optional<std::uint8_t> read() override {
    if (next_ >= keys_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(keys_[next_++]);
  }
  [[nodiscard]] std::size_t used() const { return next_; }

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
};

// Returns at once, counting.
class CountingPause final : public console::Pause {
 public:
  bool pause() override {
    ++count;
    return true;
  }
  std::uint64_t count = 0;
};

// Draws a whole session with course::run, as the program's main does.
void draw_session(std::string_view keys, console::Output& out, console::Pause& pause);

struct SessionCount {
  std::uint64_t screens = 0;  // screens entered, the first main menu included
  std::uint64_t pauses = 0;   // typewriter pairs
  std::uint64_t bytes = 0;    // console bytes written
  std::uint64_t writes = 0;   // calls to the output
  std::size_t keys_used = 0;
  bool closed = false;        // ended by the closing screen, not by the keys running out
};

// Runs a session screen by screen with course::enter, counting.
SessionCount count_session(std::string_view keys, console::Output& out);

}  // namespace kettochi::bench
