// The console in a web page: the portable terminal's UTF-8 handed to the
// page's terminal, keys typed there read as in a terminal, the typewriter's
// pause, and what each screen says for readers. The page keeps the keys
// read, and may hand them back to a new run, which goes through them at
// once: the same bytes, with no pause. Everything that waits is a wait on the page (`Page`),
// which holds the program until the page answers: in the browser each is an
// import the page answers by a promise, the module being unwound and rewound
// around it (binaryen's asyncify), on the page's one thread. The typing
// wait, the pause's deadline and the rest of the order of the waits are the
// portable driver's (core/terminal/driver.h).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "terminal/driver.h"
#include "terminal/terminal.h"

namespace kettochi::web {

class Page {
 public:
  virtual ~Page() = default;
  // Copies up to `room` bytes typed on the page, oldest first, into `bytes`.
  // When none is waiting, waits up to `milliseconds` for some (forever when
  // negative, not at all when 0). Returns how many were copied: 0 when the
  // time ran out; -1 once the page will send no more.
  virtual int wait_typed(char* bytes, int room, int milliseconds) = 0;
  // Waits `milliseconds` (none: 0, where the pause is behind its deadline),
  // the page going on meanwhile.
  virtual void sleep(int milliseconds) = 0;
  // The page's clock, which the pauses keep to.
  virtual std::chrono::steady_clock::time_point now() = 0;
  // The keys the program's next read takes, for the page's touch keys, in
  // the order the screen lists them: each as its key byte, then the words
  // the screen shows for it (UTF-8), then a NUL. Waits for nothing.
  virtual void offer(std::string_view keys) = 0;
  // What the screen shows, for readers: the whole screen's passages in
  // reading order, each as its kind's byte, its text (UTF-8), then a NUL.
  // Waits for nothing.
  virtual void say(std::string_view passages) = 0;
  // A key the program has just read, and which its screen did not offer:
  // what to say of it, in the form of say(). Never for a key kept from an
  // earlier run. Waits for nothing.
  virtual void refused(std::string_view passages) = 0;
  // The key the program has just read, as the console reads it (0 to 255),
  // or -1: the interrupt key ended the program. Waits for nothing.
  virtual void took(int key) = 0;
  // A key kept from an earlier run of the program, to be read in place of
  // one typed, or -1 once there is none (and from then on). Waits for
  // nothing.
  virtual int recorded() = 0;
};

class WebHost final : public console::Keys,
                      public console::Pause,
                      public console::Readers,
                      private terminal::Host {
 public:
  WebHost(Page& page, terminal::HostOutput& out);

  // The console's output: the driver's terminal, translating for UTF-8; what
  // it gathers goes to the page before every wait, and at its finish().
  terminal::Driver& output() { return driver_; }

  std::optional<std::uint8_t> read() override;
  void offer(std::span<const console::Offer> keys) override;
  bool pause() override;
  void say(std::span<const console::Passage> passages, bool more) override;
  void refused(std::span<const console::Passage> said) override;

 private:
  // What the driver asks of the page.
  bool write(std::string_view bytes) override { return out_.write(bytes); }
  Woke wait(bool for_input, bool for_output, std::optional<Clock::time_point> until) override;
  Typed read(std::span<char> bytes) override;
  Clock::time_point now() override { return page_.now(); }
  Changes changes() override { return {}; }
  terminal::WindowSize window_size() override { return {}; }
  [[nodiscard]] bool ending() const override { return page_gone_; }

  Page& page_;
  terminal::HostOutput& out_;
  terminal::Driver driver_;
  bool page_gone_ = false;
  // What the page's last wait brought, until the driver reads it.
  std::array<char, 256> typed_{};
  std::size_t typed_size_ = 0;
  // Until a read finds no recorded key, the program goes on at once: its
  // keys are the recorded ones, its pauses none.
  bool replaying_ = true;
  bool kept_ = false;      // the key last read was a kept one
  std::string said_;       // the whole screen's passages, then what was added
  std::size_t whole_ = 0;  // of which the whole screen's
  std::string offered_;  // kept, so that an offer allocates only the first time it grows
  std::string refusal_;  // the same
};

}  // namespace kettochi::web
