// A console for tests: records every write and pause, answers reads from a
// script of keys, and ends the program when the script runs out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "screen/screen.h"
#include "terminal/terminal.h"

namespace kettochi::testing {

class Recorder final : public console::Output,
                       public console::Keys,
                       public console::Pause,
                       public console::Readers {
 public:
  explicit Recorder(std::string_view keys = {}) : keys_(keys) {}

  bool write(std::string_view bytes) override;
  std::optional<std::uint8_t> read() override;
  void offer(std::span<const console::Offer> keys) override;
  void say(std::span<const console::Passage> passages, bool more) override;
  void refused(std::span<const console::Passage> said) override;
  bool pause() override;

  void add_keys(std::string_view keys) { keys_ += keys; }

  std::string stream;                  // everything written, in order
  std::vector<std::string> writes;     // one entry per write
  std::vector<std::size_t> pauses;     // stream length at each pause
  std::vector<std::size_t> reads;      // stream length at each read
  std::vector<std::string> offers;     // the keys offered before each read, in order
  // The same offers with each key's label (UTF-8), as the screen gave them.
  std::vector<std::vector<std::pair<std::uint8_t, std::string>>> offered_labels;
  struct Saying {
    std::size_t at;   // stream length when it was said
    bool more;
    std::vector<std::pair<console::Passage::Kind, std::string>> passages;
  };
  std::vector<Saying> sayings;         // what the screens said for readers, in order
  // Each key refused: the read that took it (its index in `reads`), and what
  // was said of it.
  struct Refusal {
    std::size_t read;
    std::vector<std::pair<console::Passage::Kind, std::string>> said;
  };
  std::vector<Refusal> refusals;
  // What readers are given at stream length `at`: the last whole screen
  // said by then, with what was last added to it.
  [[nodiscard]] std::vector<std::pair<console::Passage::Kind, std::string>> reading_at(std::size_t at) const;
  std::size_t keys_used = 0;
  int pause_limit = -1;                // pauses before the pause reports an interrupt
  bool output_gone = false;            // writes fail

 private:
  std::string keys_;
};

// A host that keeps everything the terminal sends it.
class HostRecorder final : public terminal::HostOutput {
 public:
  bool write(std::string_view bytes) override {
    stream += bytes;
    return true;
  }
  std::string stream;
};

// A session over a recorder, for screen tests.
struct Rig {
  explicit Rig(std::string_view keys = {}) : rec(keys), con(rec, rec, rec, rec), session(con) {}
  Recorder rec;
  console::Console con;
  Session session;
};

}  // namespace kettochi::testing
