// The model of a terminal of today (testing/screen_model.h), apart from the
// console's: it reads Shift-JIS and EUC-JP through the C library
// (testing/host_charsets.h), which a build for a target without iconv has
// not.
#include <algorithm>
#include <vector>

#include "console/charset.h"
#include "testing/host_charsets.h"
#include "testing/screen_model.h"

namespace kettochi::testing {

namespace charset = console::charset;
using console::kColumns;
using console::kRows;

// The host terminal.

void HostScreen::feed(std::string_view bytes) {
  // The state outlives the call, so a sequence or a character may be split between two feeds.
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kGround:
        // A character already begun takes the next byte before any control is looked for, because
        // a trail byte may lie in the ASCII range: in Shift-JIS, 0x5C after 0x83 is a trail, not a
        // backslash.
        if (!utf8_.empty() || first_ != 0 || b >= 0x80) {
          multibyte(b);
        } else if (b == 27) {
          state_ = State::kEscape;
        } else if (b == 7) {
          ++bells;
        } else if (b == 13) {
          col_ = 1;
          pending_wrap_ = false;
        } else if (b == 10) {
          pending_wrap_ = false;
          // On the last row the grid moves instead of the cursor. The column stays, as a line feed
          // alone does not return it.
          if (row_ == kRows) {
            grid_.scroll({rendition.fg, rendition.bg});
          } else {
            ++row_;
          }
        } else if (b < 0x20 || b == 0x7F) {
          ++unknown;
        } else {
          print(b);
        }
        break;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
          seq_.clear();
        } else {
          // Only the byte after ESC is swallowed; what follows is read as ordinary text.
          ++unknown;
          state_ = State::kGround;
        }
        break;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          csi(seq_, static_cast<char>(b));
          state_ = State::kGround;
        } else if (b >= 0x20 && b <= 0x3F) {
          seq_ += static_cast<char>(b);
        } else {
          ++unknown;
          state_ = State::kGround;
        }
        break;
    }
  }
}

void HostScreen::multibyte(unsigned char b) {
  using terminal::Encoding;
  // Zero stands for bytes that make no character: they are counted and nothing is drawn.
  auto show = [&](char32_t u) {
    if (u == 0) {
      ++invalid;
    } else {
      print(u);
    }
  };
  if (encoding_ == Encoding::kUtf8) {
    utf8_ += static_cast<char8_t>(b);
    std::size_t len;
    const long u = charset::next_utf8(utf8_, len);
    // More bytes are needed, so what has been gathered is kept for the next call. On -1 the whole
    // buffer is dropped as one invalid character.
    if (u == -2) return;
    show(u == -1 ? 0 : static_cast<char32_t>(u));
    utf8_.clear();
    return;
  }
  const unsigned char first = first_;
  // Cleared before the pair is judged, so a bad trail byte is dropped together with its lead and
  // the next byte starts afresh.
  first_ = 0;
  if (encoding_ == Encoding::kShiftJis) {
    if (first != 0) {
      const bool trail = b >= 0x40 && b <= 0xFC && b != 0x7F;
      return show(trail ? cp932_char(first << 8 | b) : 0);
    }
    // The gap between the two lead ranges holds the half-width katakana, which are single bytes.
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      first_ = b;
      return;
    }
    return show(b >= 0xA1 && b <= 0xDF ? cp932_char(b) : 0);
  }
  // EUC-JP: a JIS X 0208 pair of bytes 0xA1-0xFE, or half-width katakana
  // after SS2 (0x8E).
  if (first == 0x8E) return show(b >= 0xA1 && b <= 0xDF ? cp932_char(b) : 0);
  if (first != 0) {
    if (b < 0xA1 || b > 0xFE || !euc_jp_has(first << 8 | b)) return show(0);
    // Taking 0xA0 from each byte gives the row and cell: 0xA4 0xA2 becomes {4, 2}. The character
    // is then looked up by its Shift-JIS code, the index of the cp932 table.
    return show(cp932_char(console::charset::sjis_of_jis({first - 0xA0, b - 0xA0})));
  }
  if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) {
    first_ = b;
    return;
  }
  show(0);
}

void HostScreen::print(char32_t u) {
  const int width = xterm_width(u, ambiguous_width_);
  // Wraps before drawing. A wide character at the last column would need column kColumns + 1, so
  // it moves whole to the next row.
  if (pending_wrap_ || col_ + width - 1 > kColumns) {
    pending_wrap_ = false;
    col_ = 1;
    if (row_ == kRows) {
      grid_.scroll({rendition.fg, rendition.bg});
    } else {
      ++row_;
    }
  }
  std::string text;
  charset::append_utf8(text, u);
  console::Rendition r{rendition.fg, rendition.bg, rendition.bold, rendition.underline, rendition.blink,
                       rendition.reverse};
  grid_.put(row_, col_, std::move(text), width, r);
  col_ += width;
  // A full row does not move the cursor down yet; the wrap waits for the next character, and a
  // carriage return, line feed or cursor movement cancels it.
  if (col_ > kColumns) {
    col_ = kColumns;
    pending_wrap_ = true;
  }
}

void HostScreen::csi(std::string_view params, char final) {
  std::vector<int> p;
  bool plain = true;
  // -1 means no digit seen yet, so that an empty parameter becomes 0: "1;;31" gives 1, 0, 31, and
  // "5;" gives 5, 0. No parameters at all leave the list empty.
  int value = -1;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
    } else if (c == ';') {
      p.push_back(value < 0 ? 0 : value);
      value = -1;
    } else {
      plain = false;
    }
  }
  if (value >= 0 || !params.empty()) p.push_back(value < 0 ? 0 : value);
  // A sequence with any other byte, such as '?', is counted once and changes nothing, not even the
  // pending wrap.
  if (!plain) {
    ++unknown;
    return;
  }
  // Zero counts as left out, as rows and columns start at 1.
  auto arg = [&](std::size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
  // A change of colours between the last column and the next character must not lose the wrap;
  // every other final byte cancels it.
  pending_wrap_ = final == 'm' && pending_wrap_;
  switch (final) {
    case 'm':
      // No parameter means a reset, the same as 0.
      if (p.empty()) p.push_back(0);
      for (const int v : p) {
        if (v == 0) {
          rendition = {};
        } else if (v == 1) {
          rendition.bold = true;
        } else if (v == 4) {
          rendition.underline = true;
        } else if (v == 5) {
          rendition.blink = true;
        } else if (v == 7) {
          rendition.reverse = true;
        } else if (v >= 30 && v <= 37) {
          rendition.fg = v - 30;
        } else if (v >= 40 && v <= 47) {
          rendition.bg = v - 40;
        } else {
          ++unknown;
        }
      }
      break;
    case 'H':
      row_ = std::clamp(arg(0, 1), 1, kRows);
      col_ = std::clamp(arg(1, 1), 1, kColumns);
      break;
    case 'J': {
      const int mode = p.empty() ? 0 : p[0];
      // Only the colours carry over to erased cells, not underline or blink.
      const console::Rendition blank{rendition.fg, rendition.bg};
      if (mode == 2) {
        grid_.clear(1, 1, kRows, kColumns, blank);
      } else if (mode == 1) {
        grid_.clear(1, 1, row_, col_, blank);
      } else if (mode == 0) {
        grid_.clear(row_, col_, kRows, kColumns, blank);
      } else {
        ++unknown;
      }
      break;
    }
    default:
      ++unknown;  // the layer sends no other sequence
  }
}

}  // namespace kettochi::testing

namespace kettochi::testing {

// Goes row by row and returns the first cell that differs, its text checked before its rendition;
// empty when the screens agree.
std::string difference(const ConsoleScreen& console, const HostScreen& host, bool blink) {
  const bool euc_jp = host.encoding() == terminal::Encoding::kEucJp;
  // What the host shows for the console's character in a cell.
  auto shown = [&](const Cell& cell) -> std::string {
    // An EUC-JP host has no character for a pair outside JIS X 0208, so 〓 is expected in its
    // place. The two line pieces are exempt and keep their own text.
    if (euc_jp && cell.code > 0xFF && cell.code != charset::kHorizontalPiece &&
        cell.code != charset::kVerticalPiece && !jis_x0208_has(cell.code))
      return "〓";
    return cell.text;
  };
  auto where = [](int r, int c) { return "row " + std::to_string(r) + " column " + std::to_string(c) + ": "; };
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& want = console.at(r, c);
      const Cell& got = host.grid().at(r, c);
      std::string text = shown(want);
      // The right half of a wide character: what the host has here depends on the width it gave
      // the left half. This needs a column to the left, so column 1 must never hold a
      // continuation.
      if (want.continuation()) {
        const std::string left = shown(console.at(r, c - 1));
        std::size_t len;
        const long u = charset::next_utf8(std::u8string(left.begin(), left.end()), len);
        const bool narrow = xterm_width(static_cast<char32_t>(u), host.ambiguous_width()) == 1;
        // The host used one column where the console used two. A horizontal line is expected to be
        // carried on through the second, except in the last column; anything else leaves a space.
        if (narrow) text = left == "─" && c < kColumns ? "─" : " ";
      }
      if (got.text != text)
        return where(r, c) + "host shows \"" + got.text + "\", console \"" + text + "\"; host row: " +
               host.grid().row(r);
      console::Rendition expected = want.rendition;
      // With blink false, the host must show no blink at all, even where the console's cell has
      // it.
      expected.blink = expected.blink && blink;
      const console::Rendition& shown = got.rendition;
      if (!(expected == shown))
        return where(r, c) + "host fg " + std::to_string(shown.fg) + " bg " + std::to_string(shown.bg) +
               (shown.blink ? " blink" : "") + (shown.underline ? " underline" : "") + ", console fg " +
               std::to_string(expected.fg) + " bg " + std::to_string(expected.bg) + (expected.blink ? " blink" : "") +
               (expected.underline ? " underline" : "");
    }
  }
  return {};
}

}  // namespace kettochi::testing
