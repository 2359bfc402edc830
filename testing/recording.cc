/*
 * Keeps what a session writes, reads, offers and says in order, so a test can inspect it
 * afterwards. The length of `stream` acts as the clock: reads, pauses and sayings store it, which
 * places them against the output. Refusals point into `reads` instead.
 */
#include "testing/recording.h"

namespace kettochi::testing {

bool Recorder::write(std::string_view bytes) {
  if (output_gone) return false;
  stream += bytes;
  writes.emplace_back(bytes);
  return true;
}

std::optional<std::uint8_t> Recorder::read() {
  // Recorded before the script is checked, so the read that finds no key left counts too.
  reads.push_back(stream.size());
  if (keys_used >= keys_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(keys_[keys_used++]);
}

void Recorder::offer(std::span<const console::Offer> keys) {
  std::string offered;
  std::vector<std::pair<std::uint8_t, std::string>> labelled;
  for (const console::Offer& o : keys) {
    offered += static_cast<char>(o.key);
    labelled.emplace_back(o.key, std::string(o.label.begin(), o.label.end()));
  }
  offers.push_back(offered);
  offered_labels.push_back(std::move(labelled));
}

void Recorder::say(std::span<const console::Passage> passages, bool more) {
  Saying saying{stream.size(), more, {}};
  for (const console::Passage& p : passages) saying.passages.emplace_back(p.kind, std::string(p.text));
  sayings.push_back(std::move(saying));
}

void Recorder::refused(std::span<const console::Passage> said) {
  // The refused key came from the latest read, so one must already be recorded.
  Refusal refusal{reads.size() - 1, {}};
  for (const console::Passage& p : said) refusal.said.emplace_back(p.kind, std::string(p.text));
  refusals.push_back(std::move(refusal));
}

std::vector<std::pair<console::Passage::Kind, std::string>> Recorder::reading_at(std::size_t at) const {
  std::vector<std::pair<console::Passage::Kind, std::string>> whole, added;
  for (const Saying& s : sayings) {
    if (s.at > at) break;
    if (!s.more) whole = s.passages;
    // An addition replaces the one before: whole A, then additions B and C, reads as A, C.
    added = s.more ? s.passages : decltype(added){};
  }
  whole.insert(whole.end(), added.begin(), added.end());
  return whole;
}

bool Recorder::pause() {
  pauses.push_back(stream.size());
  // With a limit of 2, the third pause returns false; a negative limit never does.
  if (pause_limit >= 0 && static_cast<int>(pauses.size()) > pause_limit) return false;
  return true;
}

}  // namespace kettochi::testing
