#include "web/web_host.h"

#include <algorithm>
#include <array>

namespace kettochi::web {

bool WebHost::take_typed(int milliseconds) {
  // The page shows it all while it waits; an output gone ends the program.
  if (milliseconds != 0 && !terminal_.flush()) {
    page_gone_ = true;
    return false;
  }
  std::array<char, 256> bytes;
  const int n = page_.wait_typed(bytes.data(), static_cast<int>(bytes.size()), milliseconds);
  if (n < 0) {
    page_gone_ = true;
    return false;
  }
  if (n == 0) {
    // Nothing more came within the typing wait: what was typed stands alone.
    if (milliseconds > 0) terminal_.typing_paused();
    return true;
  }
  terminal_.typed({bytes.data(), static_cast<std::size_t>(n)});
  return true;
}

std::optional<std::uint8_t> WebHost::read() {
  if (replaying_) {
    const int key = page_.recorded();
    if (key >= 0) {
      page_.took(key);
      return static_cast<std::uint8_t>(key);
    }
    replaying_ = false;
  }
  while (true) {
    if (page_gone_) return std::nullopt;
    if (terminal_.interrupted()) {
      page_.took(-1);
      return std::nullopt;
    }
    if (const auto key = terminal_.take_key()) {
      page_.took(*key);
      return key;
    }
    // The start of a key sent as several bytes waits a little for the rest
    // (a paste, longer); otherwise the page waits for the person.
    take_typed(terminal_.awaiting_more() ? terminal_.typing_wait_milliseconds() : -1);
  }
}

void WebHost::offer(std::span<const console::Offer> keys) {
  offered_.clear();
  for (const console::Offer& o : keys) {
    offered_ += static_cast<char>(o.key);
    offered_.append(reinterpret_cast<const char*>(o.label.data()), o.label.size());
    offered_ += '\0';
  }
  page_.offer(offered_);
}

void WebHost::say(std::span<const console::Passage> passages, bool more) {
  said_.resize(more ? whole_ : 0);
  for (const console::Passage& p : passages) {
    said_ += static_cast<char>(p.kind);
    said_ += p.text;
    said_ += '\0';
  }
  if (!more) whole_ = said_.size();
  page_.say(said_);
}

bool WebHost::pause() {
  // Going through kept keys: no wait, but the output goes where it would
  // have, so that the bytes are those of an unbroken run.
  if (replaying_) return !page_gone_ && terminal_.flush();
  if (page_gone_ || terminal_.interrupted()) return false;
  if (!terminal_.flush()) return false;
  const auto now = page_.now();
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(pacing_.next(now) - now).count();
  page_.sleep(static_cast<int>(std::max<decltype(left)>(left, 0)));
  // Keys typed meanwhile wait for their read; Ctrl-C among them ends the
  // program now.
  take_typed(0);
  return !page_gone_ && !terminal_.interrupted();
}

}  // namespace kettochi::web
