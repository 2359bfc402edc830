#include "terminal/driver.h"

#include <algorithm>
#include <utility>

namespace kettochi::terminal {
namespace {

// The earlier of a time limit (none: no limit) and a time.
void no_later_than(std::optional<Host::Clock::time_point>& until, Host::Clock::time_point t) {
  if (!until || t < *until) until = t;
}

}  // namespace

Driver::Driver(Host& host, Encoding encoding, const Setup& setup)
    : host_(host),
      terminal_(encoding, host, setup.mode, setup.display, setup.kind, Sending::kGathered),
      pacing_(setup.pause),
      resize_settles_after_(setup.resize_settles),
      keys_in_pauses_(setup.keys_in_pauses) {}

void Driver::keys_from_a_script() {
  script_ = true;
  terminal_.keys_from_a_script();
}

void Driver::start(WindowSize size) {
  terminal_.start(size);
  between_writes();
  flush();
}

// Also where the size notice holds the program: it waits here, taking keys
// and changes of size in, until the notice is gone.
void Driver::between_writes() {
  while (true) {
    const Host::Changes changes = host_.changes();
    if (ending()) return;
    if (changes.resized || changes.continued) resize_settles_ = host_.now() + resize_settles_after_;
    if (changes.continued) resume_settles_ = true;
    if (changes.resumed) {
      // The window may have changed while the program was stopped.
      resize_settles_.reset();
      resume_settles_ = false;
      terminal_.resumed(host_.window_size());
    } else if (resize_settles_ && host_.now() >= *resize_settles_) {
      resize_settles_.reset();
      if (std::exchange(resume_settles_, false)) {
        terminal_.resumed(host_.window_size());
      } else {
        terminal_.resized(host_.window_size());
      }
    }
    terminal_.refresh();
    if (!terminal_.held() || ending() || !flush()) return;
    // The input's end with no key queued before it: the end, at once;
    // behind keys it waits its turn, held with them.
    if (input_ended_ && terminal_.keys_waiting() == 0) {
      ended_held_ = true;
      return;
    }
    wait(false, std::nullopt, true);
  }
}

bool Driver::wait(bool for_output, std::optional<Clock::time_point> until, bool keys) {
  // A terminal's keys are taken however many come (beyond the queue's room
  // they are dropped): its own buffer must never fill. A script's only as
  // far as the queue has room, so that it loses none.
  const bool for_input = keys && !input_ended_ && (!script_ || terminal_.key_room() > 0);
  if (typing_until_) no_later_than(until, *typing_until_);
  if (resize_settles_ && !for_output) no_later_than(until, *resize_settles_);
  const Host::Woke woke = host_.wait(for_input, for_output, until);
  if (woke.input && for_input) take_typed();
  typing_wait_over();
  return woke.output;
}

void Driver::typing_wait_over() {
  if (!typing_until_) return;
  const Clock::time_point now = host_.now();
  if (now < *typing_until_) return;
  typing_until_.reset();
  terminal_.typing_paused();
  // What is left waits on (the rest of a paste's start marker).
  typing_wait_from(now);
}

void Driver::typing_wait_from(Clock::time_point now) {
  if (!terminal_.awaiting_more()) {
    typing_until_.reset();
  } else if (terminal_.in_paste()) {
    typing_until_ = paste_.over_at();
  } else {
    typing_until_ = now + std::chrono::milliseconds(terminal_.typing_wait_milliseconds());
  }
}

void Driver::take_in(std::string_view bytes) {
  ++takes_;
  terminal_.typed(bytes);
  if (!terminal_.in_paste()) return;
  const Clock::time_point now = host_.now();
  if (terminal_.pastes_begun() != pastes_begun_) {
    pastes_begun_ = terminal_.pastes_begun();
    paste_.began(now);
  } else {
    paste_.arrived(now);
  }
}

void Driver::take_typed() {
  while (true) {
    const std::size_t room = script_ ? std::min(bytes_.size(), terminal_.key_room()) : bytes_.size();
    if (room == 0) return;
    const Host::Typed typed = host_.read(std::span(bytes_).first(room));
    if (typed.size == 0) {
      if (typed.ended) input_ended_ = true;
      return;
    }
    take_in({bytes_.data(), typed.size});
    if (!typed.whole) {
      typing_wait_from(host_.now());
      return;
    }
    // A whole key: an Esc is Esc alone, with no wait to tell it from the
    // start of a sequence.
    if (terminal_.awaiting_more()) terminal_.typing_paused();
  }
}

void Driver::take_what_came() {
  typing_wait_over();
  if (!input_ended_ && (!script_ || terminal_.key_room() > 0)) take_typed();
}

bool Driver::write(std::string_view bytes) {
  if (ending()) return false;
  between_writes();
  if (ending()) return false;
  return terminal_.write(bytes);
}

std::optional<std::uint8_t> Driver::read() {
  bool looked = false;  // at the keys already typed, before the screen goes out
  while (true) {
    // With the output gone, nothing a key would bring could be seen.
    if (ending() || terminal_.output_gone()) return std::nullopt;
    between_writes();
    if (ending()) return std::nullopt;  // ended at the notice, by a Ctrl-C or the end of the input
    if (const auto key = terminal_.take_key()) return key;
    if (ending()) return std::nullopt;  // a script's Ctrl-C, come to
    if (input_ended_) {
      terminal_.typing_paused();  // nothing more will come
      return std::nullopt;
    }
    if (terminal_.pending() && !looked) {
      // Keys already typed (or the end of input) come before the screen
      // goes out: a Ctrl-C among them ends the program with nothing more
      // drawn.
      looked = true;
      wait(false, host_.now(), true);
      continue;
    }
    // A host's write may take keys in (a pipe's, before each write) or find
    // the input's end: they are looked at before a wait that would wait for
    // more instead (or, the queue full or the input ended, for nothing).
    const std::size_t takes = takes_;
    if (!flush() || ending()) return std::nullopt;
    if (takes_ != takes || input_ended_) continue;
    wait(false, std::nullopt, true);
  }
}

// The pair just written goes out, then the pause runs to its deadline.
bool Driver::pause() {
  if (!flush()) return false;
  const Clock::time_point end = pacing_.next(host_.now());
  while (true) {
    if (ending()) return false;
    between_writes();
    if (!flush()) return false;
    if (host_.now() >= end) break;
    wait(false, end, keys_in_pauses_ == KeysInPauses::kTaken);
  }
  if (keys_in_pauses_ != KeysInPauses::kAfter) return true;
  // Keys typed meanwhile wait for their read; Ctrl-C among them ends the
  // program now.
  wait(false, host_.now(), true);
  return !ending();
}

void Driver::finish() {
  // Ending: what was gathered and not yet begun is left out, as a write not
  // begun is.
  if (ending()) terminal_.discard();
  terminal_.finish();
}

}  // namespace kettochi::terminal
