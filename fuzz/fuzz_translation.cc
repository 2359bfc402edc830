// Any console byte stream, in writes of any sizes, through the translation
// for any host encoding: what reaches the terminal is well formed in its
// encoding and keeps to the translation's own small set of sequences, each
// write complete in itself; the translation's cursor and its copy of the
// screen stay where the console's are; and a terminal fed what it sends
// shows, cell for cell, what the console shows, also after a repaint onto a
// screen that held something else.
//
// Input: byte 0 says how the run goes: bits 0-2 the number of write sizes
// that follow (0 to 7); bits 3-4 the host's encoding (0 UTF-8, 1 Shift-JIS,
// 2 EUC-JP, 3 EUC-JP too); bit 5 no bell; bit 6 blinking text steady; bit 7
// the terminal shows East Asian Ambiguous characters two columns wide
// rather than one. Each size byte's low seven bits are a write's length, its
// top bit asks for a repaint after that write (the terminal given back after
// Ctrl-Z). The sizes repeat over the rest of the input, the console bytes.
// With no sizes, or only empty ones, the bytes go in one write. The stream
// starts, as the program's does, with the screen cleared.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/host_stream_check.h"
#include "terminal/translation.h"
#include "testing/screen_model.h"

namespace {

using kettochi::fuzz::fail;
using kettochi::terminal::Encoding;
using kettochi::terminal::Translation;
using kettochi::testing::ConsoleScreen;
using kettochi::testing::HostScreen;

void check_cursor(const Translation& layer, const ConsoleScreen& console) {
  const kettochi::console::Cursor c = layer.cursor();
  if (c.row < 1 || c.row > 25 || c.col < 1 || c.col > 81) fail("the translation's cursor left the screen");
  if (!(c == console.cursor())) fail("the translation's cursor is not where the console's is");
}

// The translation's copy against the console's screen, cell for cell.
void check_copy(const Translation& layer, const ConsoleScreen& console) {
  if (!(layer.rendition() == console.rendition())) fail("the rendition in force is not the console's");
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const auto& kept = layer.screen().at(r, c);
      const auto& shown = console.at(r, c);
      const bool same = shown.continuation() ? kept.width == 0
                                             : kept.width != 0 && kept.code == shown.code;
      if (!same || !(kept.rendition() == shown.rendition)) fail("the copy of the screen is not the console's");
    }
  }
}

void check_host(const ConsoleScreen& console, const HostScreen& host, bool blink, const char* when) {
  const std::string difference = kettochi::testing::difference(console, host, blink);
  if (!difference.empty()) fail(when, difference);
  if (host.unknown != 0 || host.invalid != 0) fail("the terminal met what it cannot read");
}

// A terminal whose screen another program filled, its rendition left odd.
HostScreen make_used_host(Encoding e, int amb) {
  HostScreen host(e, amb);
  std::string fill = "\x1b[1;5;7;35;46m";
  for (int r = 1; r <= 25; ++r) {
    fill += "\x1b[" + std::to_string(r) + ";1H";
    fill += std::string(80, static_cast<char>('a' + r));
  }
  host.feed(fill + "\x1b[12;40H\x1b[4;33;41m");
  return host;
}

const HostScreen& used_host(Encoding e, int amb) {
  static const HostScreen used[3][2] = {
      {make_used_host(Encoding::kUtf8, 1), make_used_host(Encoding::kUtf8, 2)},
      {make_used_host(Encoding::kShiftJis, 1), make_used_host(Encoding::kShiftJis, 2)},
      {make_used_host(Encoding::kEucJp, 1), make_used_host(Encoding::kEucJp, 2)},
  };
  return used[e == Encoding::kUtf8 ? 0 : e == Encoding::kShiftJis ? 1 : 2][amb - 1];
}

// Repaints compared whole with the console's screen in one run; the rest
// are only checked as a stream, so that a run stays short.
constexpr int kRepaintsCompared = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t how = data[0];
  const std::size_t count = std::min<std::size_t>(how & 7, size - 1);
  const Encoding encoding = (how >> 3 & 3) == 0 ? Encoding::kUtf8
                            : (how >> 3 & 3) == 1 ? Encoding::kShiftJis
                                                  : Encoding::kEucJp;
  const kettochi::terminal::Display display{.bell = (how & 1 << 5) == 0, .blink = (how & 1 << 6) == 0};
  const int amb = how & 1 << 7 ? 2 : 1;
  const std::uint8_t* sizes = data + 1;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
  bool any_length = false;
  for (std::size_t i = 0; i < count; ++i) any_length = any_length || (sizes[i] & 0x7F) != 0;

  Translation layer(encoding, display);
  ConsoleScreen console;
  HostScreen host(encoding, amb);
  kettochi::fuzz::HostStreamCheck check(encoding, display);
  std::string out;
  int repaints = 0;
  auto send = [&](std::string_view write) {
    out.clear();
    layer.feed(write, out);
    console.feed(write);
    check.feed(out);
    host.feed(out);
    if (!check.at_boundary()) fail("a write to the terminal ends inside a character or sequence", out);
    check_cursor(layer, console);
  };
  send("\x1b[2J");
  for (std::size_t i = 0; !bytes.empty() || i == 0; ++i) {
    const std::uint8_t s = any_length ? sizes[i % count] : 0;
    const std::size_t n = any_length ? std::min<std::size_t>(s & 0x7F, bytes.size()) : bytes.size();
    send(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (s & 0x80) {
      out.clear();
      layer.repaint(out);
      check.feed(out);
      if (!check.at_boundary()) fail("a repaint ends inside a character or sequence", out);
      check_cursor(layer, console);
      host.feed(out);
      if (++repaints > kRepaintsCompared) continue;
      check_copy(layer, console);
      HostScreen used = used_host(encoding, amb);
      used.feed(out);
      check_host(console, used, display.blink, "a repaint does not show the console's screen");
      if (used.row() != console.cursor().row || used.col() != std::min(console.cursor().col, 80))
        fail("a repaint leaves the terminal's cursor elsewhere");
    }
  }
  // The host waits now, as every host does after its last write: what is
  // still owed to the screen goes out first.
  out.clear();
  layer.settle(out);
  check.feed(out);
  host.feed(out);
  if (!check.at_boundary()) fail("what the screen was owed ends inside a character or sequence", out);
  check_copy(layer, console);
  check_host(console, host, display.blink, "the terminal does not show the console's screen");
  if (host.bells != (display.bell ? console.bells : 0)) fail("the bells are not the console's");
  return 0;
}
