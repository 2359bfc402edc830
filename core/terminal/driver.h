// What every host does with the portable terminal, in one place: the
// console's output, keys and pause over a host's system that only moves
// bytes, waits and tells the time (`Host`). The driver keeps the order of
// the terminal's calls: the typing wait after what may begin a longer key
// (a paste's, to its bound: PasteBound), the keys taken in as far as the
// queue has room for a script of keys, the size notice's hold (a script's
// keys and its end waiting their turn), the typewriter's pause to a
// running deadline, the window's changes of size painted once they settle,
// the keys already typed looked at before a gathered screen goes out, and
// what was gathered handed to the host before every wait.
//
// Portable: it only reckons with what the host tells it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"
#include "terminal/encoding.h"
#include "terminal/pacing.h"
#include "terminal/paste_bound.h"
#include "terminal/terminal.h"
#include "terminal/translation.h"

namespace kettochi::terminal {

// What a host's system does for the driver; set-up, a suspend, signals and
// giving the terminal back stay the host's own.
class Host : public HostOutput {
 public:
  using Clock = std::chrono::steady_clock;

  // What a wait found ready.
  struct Woke {
    bool input = false;   // bytes typed, or the end of the input
    bool output = false;  // the output takes bytes
  };
  // Waits until bytes were typed or the input ended (only `for_input`), the
  // output takes bytes (only `for_output`), the host's system told the host
  // something (a signal, a control event: see changes() and ending()), or
  // `until` passed (no limit without it). A time already past looks without
  // waiting. Safe to return early: the driver looks again.
  virtual Woke wait(bool for_input, bool for_output, std::optional<Clock::time_point> until) = 0;

  // What one read gave.
  struct Typed {
    std::size_t size = 0;  // bytes copied
    bool ended = false;    // with none copied: the input has ended, for good
    // The bytes are one whole key, which no typing wait follows (a console's
    // key event); the driver reads again, until a read gives none.
    bool whole = false;
  };
  // Up to bytes.size() bytes typed, oldest first, without waiting; called
  // after a wait found input.
  virtual Typed read(std::span<char> bytes) = 0;

  virtual Clock::time_point now() = 0;

  // What came from the host's system since it was last asked, between whole
  // writes; the host does its own part here first (a suspend).
  struct Changes {
    bool resumed = false;  // the program has its terminal back (after a suspend)
    bool resized = false;  // the window may have changed size
    // The program was continued after a stop it did not make itself, which
    // changed its terminal: painted again as after a suspend once the
    // continues have settled, as changes of size do.
    bool continued = false;
  };
  virtual Changes changes() = 0;
  // The window's size now; 0 where it is not known.
  virtual WindowSize window_size() = 0;
  // Told to end by its system (a signal, a control event, a wait that cannot
  // be made).
  [[nodiscard]] virtual bool ending() const = 0;
};

class Driver final : public console::Output, public console::Keys, public console::Pause {
 public:
  using Clock = Host::Clock;

  enum class KeysInPauses {
    // Taken in as they come: the pause's waits wake for them.
    kTaken,
    // Looked at once the pause is over (a page, whose every wait for keys
    // is a message).
    kAfter,
    // Left where they are until a read (a console's key events).
    kLeft,
  };
  // How the host's terminal is shown, and what its system needs.
  struct Setup {
    Mode mode = Mode::kTranslated;
    Display display{};
    HostKind kind = HostKind::kStream;
    // The typewriter's pause.
    Clock::duration pause = kTypewriterPause;
    // A change of the window's size is painted once no other came for this
    // long, so that a storm of changes (a window dragged larger) paints once;
    // at once where the host's system gathers the changes itself.
    Clock::duration resize_settles{};
    // What becomes of the keys typed while the program pauses.
    KeysInPauses keys_in_pauses = KeysInPauses::kTaken;
  };

  // How long a terminal's changes of size settle before the window is
  // painted again.
  static constexpr std::chrono::milliseconds kResizeSettles{100};

  Driver(Host& host, Encoding encoding, const Setup& setup);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Keys from a pipe or a file: a script, taken in order and never dropped.
  void keys_from_a_script();
  // The input was closed from the start: its end, at once.
  void input_closed() { input_ended_ = true; }
  // Before the console's first byte: the terminal started for a window of
  // `size`, held at the size notice while it is up.
  void start(WindowSize size = {});

  bool write(std::string_view bytes) override;
  std::optional<std::uint8_t> read() override;
  bool pause() override;

  // Everything gathered to the host (before a host's own wait, or before it
  // lends its terminal out).
  bool flush() { return terminal_.flush(); }
  // One wait for the output to take bytes, taking keys in meanwhile; true
  // when it does. For a host whose write waits for room.
  bool wait_for_output() { return wait(true, std::nullopt, true); }
  // For a host whose reads never wait: what was typed taken in now, as
  // after a wait that found input (the typing wait looked at first).
  void take_what_came();
  // Sends the way out; what was gathered is left out when the program is
  // ending by its system or Ctrl-C. Safe to call again.
  void finish();

  [[nodiscard]] bool ending() const { return host_.ending() || terminal_.interrupted() || ended_held_; }
  [[nodiscard]] bool interrupted() const { return terminal_.interrupted(); }
  [[nodiscard]] bool input_ended() const { return input_ended_; }
  [[nodiscard]] Terminal& terminal() { return terminal_; }
  [[nodiscard]] const Terminal& terminal() const { return terminal_; }

 private:
  // Between whole writes: the host's changes acted on, and the program held
  // here while the size notice is up.
  void between_writes();
  // One wait, until `until` or the typing wait's end or the window's size
  // settling; takes the typed bytes in (`keys`, where the input may bring
  // some) and keeps the typing wait. True when the output is ready.
  bool wait(bool for_output, std::optional<Clock::time_point> until, bool keys);
  void take_typed();
  // The bytes to the terminal, a paste's bound kept.
  void take_in(std::string_view bytes);
  void typing_wait_over();
  void typing_wait_from(Clock::time_point now);

  Host& host_;
  Terminal terminal_;
  Pacing pacing_;
  Clock::duration resize_settles_after_;
  KeysInPauses keys_in_pauses_;
  bool script_ = false;
  bool input_ended_ = false;
  bool ended_held_ = false;  // the input ended at the size notice, no key queued
  // Set while the typed bytes end in what may be the start of a longer key.
  std::optional<Clock::time_point> typing_until_;
  PasteBound paste_;
  std::size_t pastes_begun_ = 0;
  std::size_t takes_ = 0;  // reads that brought bytes, so far
  std::optional<Clock::time_point> resize_settles_;
  bool resume_settles_ = false;  // what settles is a continue's repaint
  std::array<char, 4096> bytes_{};
};

}  // namespace kettochi::terminal
