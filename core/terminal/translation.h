// The console on a terminal of today, in the terminal's own encoding (UTF-8,
// Shift-JIS or EUC-JP): console bytes in, text and a small set of
// well-formed sequences out, with the console's own cursor, renditions and
// screen.
//
// An xterm-class terminal differs from the console in five ways this layer
// makes up for, whatever its encoding: erasing the display does not home the
// cursor; an SGR adds to the rendition in force instead of defining it; East
// Asian Ambiguous characters ("☆", the line pieces, Greek...) may take one
// column or two, also through a converter such as luit; its default colours
// are the user's, not white on black; and no terminal has the console's own
// line pieces 0x86A2 and 0x86A4. So the layer keeps its own cursor, positions
// it absolutely after every move and after every character whose host width
// may differ, sends each SGR whole, and writes the line pieces as box drawing
// ─ and │. Only sequences it means reach the host, and none that changes
// nothing: a rendition is sent only when something uses it (a character,
// an erase, which an xterm makes in the current background, a scroll), and
// a clear of a screen nothing was drawn on since it was cleared is left out.
//
// It also keeps a copy of the screen as the console shows it, so that a host
// whose screen was used by something else meanwhile (the shell after Ctrl-Z,
// a resize) can be painted again whole, cursor and rendition put back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/semantics.h"
#include "console/stream.h"
#include "terminal/encoding.h"

namespace kettochi::terminal {

// How the host shows what the console would: with or without its bell, and
// with blinking text blinking or steady.
struct Display {
  bool bell = true;
  bool blink = true;
};

// One console character (a byte, or lead << 8 | trail) in the host's
// encoding: its bytes, and whether every terminal of that encoding shows it
// two columns wide. A character the host's encoding lacks is "〓", a byte
// the console shows nothing for "?".
struct alignas(8) HostChar {
  std::array<char, 4> bytes;
  std::uint8_t size;
  bool wide;
  bool line;  // a horizontal line, which fills its own right half
  [[nodiscard]] std::string_view view() const { return {bytes.data(), size}; }
};
HostChar host_char(Encoding host, int code, int width);

// Appends `text`, written in the source as UTF-8, in the host's encoding:
// for the host's own words (a notice, a message), which are no console
// bytes. A character the host's encoding lacks is "〓".
void append_text(Encoding host, std::u8string_view text, std::string& out);
// Appends `n` in decimal, as every encoding writes digits.
void append_number(std::string& out, int n);

class Translation : private console::StreamHandler {
 public:
  explicit Translation(Encoding host, Display display = {});

  // Translates `bytes` and appends what the host must receive to `host`.
  // State carries over between calls. The host's screen is the console's
  // once settle() follows: the cell after a horizontal line piece, which the
  // piece's fill covers on a host that shows the line wide, is written again
  // only when the next output does not write it anyway, which the next call
  // may do.
  void feed(std::string_view bytes, std::string& host);
  // Appends what is still owed to the screen (that cell), so that the host
  // shows exactly the console's screen; the host's cursor is then placed
  // again by the next output.
  void settle(std::string& host);
  // Appends what paints the whole screen again on a host whose screen may
  // hold anything, from the copy, and puts the cursor and the rendition in
  // force back.
  void repaint(std::string& host);

  // What hands the host its own default rendition back.
  static constexpr std::string_view kHostReset = "\x1b[0m";

  [[nodiscard]] console::Cursor cursor() const { return screen_.cursor(); }
  [[nodiscard]] console::Rendition rendition() const { return screen_.rendition(); }
  [[nodiscard]] const console::Screen& screen() const { return screen_; }

 private:
  void on_char(int code, int width) override;
  void on_control(unsigned char byte) override;
  void on_csi(const console::Sequence& seq) override;

  void show(console::Pos at, int code, int width);  // the host's part of a character
  void blank(const console::Screen::Cuts& cuts);
  void restore(int row, int col);
  void settle();  // writes the cell after a line piece again, where one is owed
  void send_position(console::Pos at);
  void place();  // positions the host's cursor when it may be elsewhere
  void send_rendition(const console::Rendition& r);
  // The rendition the host is to draw in from now, sent by use_rendition()
  // just before something draws in it.
  void want_rendition(const console::Rendition& r) { wanted_ = r; }
  void use_rendition();
  void send_line_feed(std::string_view bytes);
  void erase(int mode);

  Encoding encoding_;
  Display display_;
  console::StreamParser parser_;
  std::string* host_ = nullptr;
  console::Screen screen_;  // the console's screen, cursor and rendition
  console::Rendition on_host_{-1, -1};  // the rendition last sent; -1: the host's own
  console::Rendition wanted_{-1, -1};   // the one the host is to draw in next; -1: whatever it has
  bool cleared_ = false;  // the host's screen is blank, as a clear left it, and nothing drawn since
  bool placed_ = false;  // the host's cursor stands where the console's does
  // The cell after a horizontal line piece, owed to the host until the next
  // output writes it or settle() does; row 0: none.
  console::Pos overdrawn_{0, 0};
};

}  // namespace kettochi::terminal
