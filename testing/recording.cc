#include "testing/recording.h"

namespace kettochi::testing {

bool Recorder::write(std::string_view bytes) {
  if (output_gone) return false;
  stream += bytes;
  writes.emplace_back(bytes);
  return true;
}

std::optional<std::uint8_t> Recorder::read() {
  reads.push_back(stream.size());
  if (keys_used >= keys_.size()) return std::nullopt;
  return static_cast<std::uint8_t>(keys_[keys_used++]);
}

void Recorder::offer(std::span<const console::Offer> keys) {
  std::string offered;
  for (const console::Offer& o : keys) offered += static_cast<char>(o.key);
  offers.push_back(offered);
}

bool Recorder::pause() {
  pauses.push_back(stream.size());
  if (pause_limit >= 0 && static_cast<int>(pauses.size()) > pause_limit) return false;
  return true;
}

}  // namespace kettochi::testing
