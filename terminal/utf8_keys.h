// Keys typed on a UTF-8 terminal, turned into the key codes the console
// would give: the Shift-JIS bytes of each typed character, one at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kettochi::terminal {

class Utf8Keys {
 public:
  // Takes one byte from the terminal; returns how many key codes it
  // completes (0 to 2), stored in `keys`. A character the console lacks, or
  // bytes that are not UTF-8, give no key.
  std::size_t feed(std::uint8_t byte, std::array<std::uint8_t, 2>& keys);

 private:
  std::array<char8_t, 4> pending_{};
  std::size_t count_ = 0;
};

}  // namespace kettochi::terminal
