#include "terminal/translation.h"

#include <algorithm>
#include <charconv>

#include "console/charset.h"

namespace kettochi::terminal {

using console::Rendition;
using console::Sequence;
namespace charset = console::charset;

namespace {

// True when every terminal shows `u` two columns wide.
bool surely_wide(char32_t u) {
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x3096) ||
         (u >= 0x309B && u <= 0x33FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
         (u >= 0xA000 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF01 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

// Codes that code page 932 and JIS X 0208 read as different characters, the
// JIS one narrow or ambiguous: "＼" (JIS reads U+005C), "－" (U+2212),
// "￠" (U+00A2), "￡" (U+00A3), "￢" (U+00AC). A converter that reads
// Shift-JIS or EUC-JP by JIS may show them one column wide.
bool narrow_as_jis(int code) {
  return code == 0x815F || code == 0x817C || code == 0x8191 || code == 0x8192 || code == 0x81CA;
}

// What the console shows for a code: "〓" for a pair that stands for
// nothing, "?" for such a byte.
char32_t console_char(int code, int width) {
  if (width == 2) {
    const char32_t u = charset::decode_pair(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
    return u ? u : U'〓';
  }
  const char32_t u = charset::decode_single(static_cast<unsigned char>(code));
  return u ? u : U'?';
}

HostChar one_byte(int b) { return {{static_cast<char>(b)}, 1, false, false}; }

HostChar two_bytes(int code, bool wide, bool line) {
  return {{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}, 2, wide, line};
}

HostChar utf8_char(int code, int width) {
  const char32_t u = console_char(code, width);
  HostChar h{{}, 0, width == 2 && surely_wide(u), u == U'─'};
  h.size = static_cast<std::uint8_t>(charset::encode_utf8(u, h.bytes.data()));
  return h;
}

// JIS X 0208 box drawing, where code page 932 and EUC-JP both have it.
constexpr int kSjisHorizontal = 0x849F, kSjisVertical = 0x84A0;
constexpr int kEucHorizontal = 0xA8A1, kEucVertical = 0xA8A2;
constexpr int kSjisGeta = 0x81AC, kEucGeta = 0xA2AE;  // "〓"

HostChar shift_jis_char(int code, int width) {
  const char32_t u = console_char(code, width);
  if (width == 1) return one_byte(u == U'?' ? '?' : code);
  if (code == charset::kHorizontalPiece) return two_bytes(kSjisHorizontal, false, true);
  if (code == charset::kVerticalPiece) return two_bytes(kSjisVertical, false, false);
  // "〓" stands also for a pair that stands for nothing.
  return two_bytes(u == U'〓' ? kSjisGeta : code, surely_wide(u) && !narrow_as_jis(code), u == U'─');
}

HostChar euc_jp_char(int code, int width) {
  const char32_t u = console_char(code, width);
  if (width == 1) {
    if (u == U'?') return one_byte('?');
    if (charset::is_halfwidth_kana(static_cast<unsigned char>(code))) return two_bytes(0x8E00 | code, false, false);
    return one_byte(code);
  }
  if (code == charset::kHorizontalPiece) return two_bytes(kEucHorizontal, false, true);
  if (code == charset::kVerticalPiece) return two_bytes(kEucVertical, false, false);
  // JIS X 0208 has rows 1 to 84; row 13 (the NEC specials) and what code
  // page 932 adds beyond row 84 are not EUC-JP's.
  const charset::JisRowCell jis = charset::jis_of_sjis(code);
  if (u == U'〓' || jis.row > 84 || jis.row == 13) return two_bytes(kEucGeta, true, false);
  return two_bytes((jis.row + 0xA0) << 8 | (jis.cell + 0xA0), surely_wide(u) && !narrow_as_jis(code), u == U'─');
}

// The encoder for the host's encoding, one per encoding.
inline HostChar encode(Encoding host, int code, int width) {
  switch (host) {
    case Encoding::kShiftJis:
      return shift_jis_char(code, width);
    case Encoding::kEucJp:
      return euc_jp_char(code, width);
    case Encoding::kUtf8:
      break;
  }
  return utf8_char(code, width);
}

}  // namespace

void append_number(std::string& out, int n) {
  std::array<char, 12> buf;
  out.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), n).ptr);
}

HostChar host_char(Encoding host, int code, int width) { return encode(host, code, width); }

void append_text(Encoding host, std::u8string_view text, std::string& out) {
  if (host == Encoding::kUtf8) {
    out.append(reinterpret_cast<const char*>(text.data()), text.size());
    return;
  }
  while (!text.empty()) {
    std::size_t len = 0;
    const long u = charset::next_utf8(text, len);
    text.remove_prefix(std::max<std::size_t>(len, 1));
    if (u < 0) continue;
    if (u < 0x80) {  // ASCII, controls included, is the same in every encoding
      out += static_cast<char>(u);
      continue;
    }
    const int code = charset::encode(static_cast<char32_t>(u));
    if (code < 0) {
      out += encode(host, kSjisGeta, 2).view();
      continue;
    }
    out += encode(host, code, code > 0xFF ? 2 : 1).view();
  }
}

Translation::Translation(Encoding host, Display display)
    : encoding_(host), display_(display), parser_(*this) {}

void Translation::feed(std::string_view bytes, std::string& host) {
  host_ = &host;
  parser_.feed(bytes);
  host_ = nullptr;
}

void Translation::settle(std::string& host) {
  host_ = &host;
  settle();
  host_ = nullptr;
}

void Translation::settle() {
  if (overdrawn_.row == 0) return;
  const console::Pos p = overdrawn_;
  overdrawn_ = {0, 0};
  restore(p.row, p.col);
}

void Translation::repaint(std::string& host) {
  host_ = &host;
  overdrawn_ = {0, 0};  // the whole screen is written again
  // The host's screen and rendition may be anything by now.
  on_host_ = Rendition{-1, -1};
  want_rendition(Rendition{});
  use_rendition();
  host += "\x1b[2J";
  cleared_ = true;
  for (int row = 1; row <= console::kRows; ++row) {
    placed_ = false;
    for (int col = 1; col <= console::kColumns; ++col) {
      const console::Screen::Cell& cell = screen_.at(row, col);
      if (cell.width == 0) continue;  // painted with its left half
      if (cell.blank()) {             // as the erase left it
        placed_ = false;
        continue;
      }
      want_rendition(cell.rendition());
      show({row, col}, cell.code, cell.width);
    }
  }
  settle();
  want_rendition(screen_.rendition());
  use_rendition();
  send_position({screen_.cursor().row, screen_.cursor().col});
  placed_ = true;
  host_ = nullptr;
}

void Translation::send_position(console::Pos at) {
  *host_ += "\x1b[";
  append_number(*host_, at.row);
  *host_ += ';';
  append_number(*host_, std::min(at.col, console::kColumns));
  *host_ += 'H';
}

// Reset, the console's white on black, then what the rendition adds.
void Translation::send_rendition(const Rendition& r) {
  on_host_ = r;
  *host_ += "\x1b[0;3";
  append_number(*host_, r.fg);
  *host_ += ";4";
  append_number(*host_, r.bg);
  if (r.bold) *host_ += ";1";
  if (r.underline) *host_ += ";4";
  if (r.blink && display_.blink) *host_ += ";5";
  if (r.reverse) *host_ += ";7";
  *host_ += 'm';
}

void Translation::use_rendition() {
  if (wanted_.fg >= 0 && !(wanted_ == on_host_)) send_rendition(wanted_);
}

void Translation::place() {
  if (!placed_) send_position({screen_.cursor().row, screen_.cursor().col});
  placed_ = true;
}

// On the last row the host scrolls, and the row it opens must be blank as
// on the console: white on black, whatever the rendition in force.
void Translation::send_line_feed(std::string_view bytes) {
  const bool scrolls = screen_.cursor().row == console::kRows;
  const Rendition wanted = wanted_;
  if (scrolls) {
    want_rendition(Rendition{});
    use_rendition();
  }
  *host_ += bytes;
  want_rendition(wanted);
}

void Translation::on_char(int code, int width) {
  if (screen_.must_wrap(width)) {
    settle();
    place();
    send_line_feed("\r\n");
    screen_.wrap();
  }
  const console::Pos at{screen_.cursor().row, screen_.cursor().col};
  // What is owed elsewhere goes first, from the copy as it still is.
  if (!(overdrawn_ == at)) settle();
  blank(screen_.put(code, width));
  show(at, code, width);
}

// The console blanks the other half of a wide character written or erased
// over in part. A host that shows the character one column wide keeps it,
// or the line that fills its right half, so the blank is written there too,
// in the cell's own rendition.
void Translation::blank(const console::Screen::Cuts& cuts) {
  for (int i = 0; i < cuts.count; ++i) {
    const console::Pos p = cuts.cells[static_cast<std::size_t>(i)];
    restore(p.row, p.col);
  }
}

void Translation::show(console::Pos at, int code, int width) {
  // A character written where the cell after a line piece is owed writes
  // that cell itself.
  if (overdrawn_ == at) {
    overdrawn_ = {0, 0};
  } else {
    settle();
  }
  cleared_ = false;
  use_rendition();
  const HostChar c = encode(encoding_, code, width);
  if (width == 1 || c.wide) {
    if (!placed_) send_position(at);
    placed_ = true;
    host_->append(c.view());
    return;
  }
  // A character the host may show one column wide or two: fill its right
  // half first, then write it at its own column; where the host's cursor
  // ends is not known, so the next output positions it again. A horizontal
  // line is filled with line so that it stays unbroken on a host that shows
  // it narrow; on a host that shows it wide that fill reaches one column
  // further, which is owed to the host from the copy, unless the next
  // character is written there (the next piece of a line, its corner).
  const bool line_fill = c.line && at.col + 1 < console::kColumns;
  send_position({at.row, at.col + 1});
  host_->append(line_fill ? c.view() : " ");
  send_position(at);
  host_->append(c.view());
  placed_ = false;
  if (line_fill) overdrawn_ = {at.row, at.col + 2};
}

// Writes the cell at (row, col) again from the copy, in its rendition: its
// bytes alone, as its right half (when it has one) already holds what the
// host needs there. The host's cursor is then to be placed again.
void Translation::restore(int row, int col) {
  const console::Screen::Cell& cell = screen_.at(row, col);
  const Rendition wanted = wanted_;
  want_rendition(cell.rendition());
  use_rendition();
  cleared_ = false;
  send_position({row, col});
  host_->append(encode(encoding_, cell.code, cell.width).view());
  want_rendition(wanted);
  placed_ = false;
}

void Translation::on_control(unsigned char byte) {
  if (byte == 7) {
    if (display_.bell) *host_ += static_cast<char>(byte);
    return;
  }
  settle();
  place();
  if (byte == 13) {
    *host_ += '\r';
    screen_.carriage_return();
    return;
  }
  send_line_feed("\n");
  screen_.line_feed();
}

// The console erases to white on black; an xterm erases in the background
// in force, so that is black for the erase. A clear of a screen nothing was
// drawn on since it was cleared is left out; the cursor is homed all the same.
void Translation::erase(int mode) {
  settle();
  if (mode != 2 || !cleared_) {
    if (mode != 2) place();
    want_rendition(Rendition{});
    use_rendition();
    *host_ += mode == 2 ? "\x1b[2J" : mode == 1 ? "\x1b[1J" : "\x1b[0J";
  }
  want_rendition(screen_.rendition());
  blank(screen_.erase(mode));
  if (mode == 2) {
    cleared_ = true;
    placed_ = false;
  }
}

void Translation::on_csi(const Sequence& seq) {
  if (seq.unusual) return;
  if (seq.final == 'm') {
    screen_.set_rendition(seq);
    return want_rendition(screen_.rendition());
  }
  if (seq.final == 'J') {
    const int mode = seq.count ? seq.params[0] : 0;
    if (mode <= 2) erase(mode);
    return;
  }
  if (screen_.move(seq)) placed_ = false;
}

}  // namespace kettochi::terminal
