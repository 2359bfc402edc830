// Any console byte stream, in writes of any sizes, through the UTF-8 layer:
// what reaches the terminal is valid UTF-8 and the layer's own small set of
// sequences, each write complete in itself, and the layer's cursor stays on
// the screen and where the console's would be.
//
// Input: byte 0 gives the number of write sizes that follow (0 to 7); each
// size byte's low seven bits are a write's length, its top bit asks for a
// resync after that write (the terminal given back after Ctrl-Z). The sizes
// repeat over the rest of the input, the console bytes. With no sizes, or
// only empty ones, the bytes go in one write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/host_stream_check.h"
#include "terminal/utf8_layer.h"
#include "testing/screen_model.h"

namespace {

using kettochi::fuzz::fail;

void check_cursor(const kettochi::terminal::Utf8Layer& layer, const kettochi::testing::ConsoleScreen& console) {
  const kettochi::console::Cursor c = layer.cursor();
  if (c.row < 1 || c.row > 25 || c.col < 1 || c.col > 81) fail("the layer's cursor left the screen");
  if (!(c == console.cursor())) fail("the layer's cursor is not where the console's is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % 8, size - 1);
  const std::uint8_t* sizes = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
  bool any_length = false;
  for (std::size_t i = 0; i < count; ++i) any_length = any_length || (sizes[i] & 0x7F) != 0;

  kettochi::terminal::Utf8Layer layer;
  kettochi::testing::ConsoleScreen console;
  kettochi::fuzz::HostStreamCheck check;
  std::string host;
  for (std::size_t i = 0; !bytes.empty() || i == 0; ++i) {
    const std::uint8_t s = any_length ? sizes[i % count] : 0;
    const std::size_t n = any_length ? std::min<std::size_t>(s & 0x7F, bytes.size()) : bytes.size();
    const std::string_view write = bytes.substr(0, n);
    bytes.remove_prefix(n);
    host.clear();
    layer.feed(write, host);
    console.feed(write);
    check.feed(host);
    if (!check.at_boundary()) fail("a write to the terminal ends inside a character or sequence", host);
    check_cursor(layer, console);
    if (s & 0x80) {
      host.clear();
      layer.resync(host);
      check.feed(host);
      if (!check.at_boundary()) fail("a resync ends inside a character or sequence", host);
      check_cursor(layer, console);
    }
  }
  return 0;
}
