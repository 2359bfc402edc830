#include "web/web_host.h"

#include <algorithm>
#include <cstring>

namespace kettochi::web {

WebHost::WebHost(Page& page, terminal::HostOutput& out)
    : page_(page), out_(out), driver_(*this, terminal::Encoding::kUtf8, [] {
        terminal::Driver::Setup setup;
        // Every wait for keys is a message to the page: a pause only sleeps,
        // and the keys typed meanwhile are looked at after it.
        setup.keys_in_pauses = terminal::Driver::KeysInPauses::kAfter;
        return setup;
      }()) {}

terminal::Host::Woke WebHost::wait(bool for_input, bool, std::optional<Clock::time_point> until) {
  int milliseconds = -1;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - page_.now()).count();
    milliseconds = static_cast<int>(std::max<decltype(left)>(left, 0));
  }
  if (!for_input) {
    if (milliseconds >= 0) page_.sleep(milliseconds);
    return {};
  }
  if (typed_size_ > 0) return {.input = true};
  const int n = page_.wait_typed(typed_.data(), static_cast<int>(typed_.size()), milliseconds);
  if (n < 0) page_gone_ = true;
  if (n > 0) typed_size_ = static_cast<std::size_t>(n);
  return {.input = n != 0};
}

terminal::Host::Typed WebHost::read(std::span<char> bytes) {
  if (typed_size_ == 0) return {.ended = page_gone_};
  const std::size_t n = std::min(bytes.size(), typed_size_);
  std::memcpy(bytes.data(), typed_.data(), n);
  std::memmove(typed_.data(), typed_.data() + n, typed_size_ - n);
  typed_size_ -= n;
  return {.size = n};
}

std::optional<std::uint8_t> WebHost::read() {
  kept_ = false;
  if (replaying_) {
    const int key = page_.recorded();
    if (key >= 0) {
      page_.took(key);
      kept_ = true;
      return static_cast<std::uint8_t>(key);
    }
    replaying_ = false;
  }
  const auto key = driver_.read();
  if (key) {
    page_.took(*key);
  } else if (driver_.interrupted()) {
    page_.took(-1);
  }
  return key;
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

void WebHost::refused(std::span<const console::Passage> said) {
  // Going through kept keys, nothing is said.
  if (kept_) return;
  refusal_.clear();
  for (const console::Passage& p : said) {
    refusal_ += static_cast<char>(p.kind);
    refusal_ += p.text;
    refusal_ += '\0';
  }
  page_.refused(refusal_);
}

bool WebHost::pause() {
  // Going through kept keys: no wait, but the output goes where it would
  // have, so that the bytes are those of an unbroken run.
  if (replaying_) return !page_gone_ && driver_.flush();
  return driver_.pause();
}

}  // namespace kettochi::web
