#include "testing/screen_model.h"

#include <algorithm>
#include <vector>

#include "console/charset.h"
#include "testing/host_charsets.h"

namespace kettochi::testing {

namespace charset = console::charset;
using console::kColumns;
using console::kRows;

Grid::Grid(const console::Rendition& blank) {
  for (auto& r : cells_)
    for (auto& c : r) c.rendition = blank;
}

std::string Grid::text(int row, int from, int to) const {
  std::string out;
  for (int c = from; c <= to; ++c) out += at(row, c).text;
  return out;
}

std::string Grid::row(int r) const { return text(r, 1, kColumns); }

std::string Grid::dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += row(r) + "\n";
  return out;
}

// Writing over half of a wide character leaves its other half blank.
void Grid::split(int row, int c) {
  if (c < 1 || c > kColumns) return;
  Cell& cell = at(row, c);
  if (cell.continuation() && c > 1) {
    at(row, c - 1).text = " ";
    at(row, c - 1).code = ' ';
  } else if (c < kColumns && at(row, c + 1).continuation()) {
    at(row, c + 1).text = " ";
  }
}

void Grid::put(int row, int col, std::string text, int width, const console::Rendition& r) {
  split(row, col);
  if (width == 2) split(row, col + 1);
  at(row, col) = {std::move(text), r};
  if (width == 2 && col < kColumns) at(row, col + 1) = {"", r};
}

void Grid::clear(int from_row, int from_col, int to_row, int to_col, const console::Rendition& r) {
  split(from_row, from_col);
  split(to_row, to_col);
  for (int row = from_row; row <= to_row; ++row) {
    const int a = row == from_row ? from_col : 1;
    const int b = row == to_row ? to_col : kColumns;
    for (int c = a; c <= b; ++c) at(row, c) = {" ", r};
  }
}

void Grid::scroll(const console::Rendition& r) {
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  for (auto& c : cells_.back()) c = {" ", r};
}

// The console.

void ConsoleScreen::on_char(int code, int width) {
  char32_t u = width == 2 ? charset::decode_pair(static_cast<unsigned char>(code >> 8),
                                                 static_cast<unsigned char>(code))
                          : charset::decode_single(static_cast<unsigned char>(code));
  if (u == 0) u = width == 2 ? U'〓' : U'?';
  if (cursor_.must_wrap(width) && cursor_.wrap()) grid_.scroll({});
  std::string text;
  charset::append_utf8(text, u);
  grid_.put(cursor_.row, cursor_.col, std::move(text), width, rendition_);
  grid_.at(cursor_.row, cursor_.col).code = code;
  cursor_.advance(width);
}

void ConsoleScreen::on_control(unsigned char byte) {
  if (byte == 7) ++bells;
  if (byte == 13) cursor_.carriage_return();
  if (byte == 10 && cursor_.line_feed()) grid_.scroll({});
}

void ConsoleScreen::on_csi(const console::Sequence& seq) {
  if (seq.unusual) return;
  if (seq.final == 'm') {
    rendition_ = console::rendition_of(seq);
  } else if (seq.final == 'J') {
    const int mode = seq.count ? seq.params[0] : 0;
    const int col = std::min(cursor_.col, kColumns);
    if (mode == 2) {
      grid_.clear(1, 1, kRows, kColumns, {});
      cursor_ = {};
      ++clears;
    } else if (mode == 1) {
      grid_.clear(1, 1, cursor_.row, col, {});
    } else if (mode == 0) {
      grid_.clear(cursor_.row, col, kRows, kColumns, {});
    }
  } else {
    cursor_.move(seq);
  }
}

// The host terminal.

void HostScreen::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kGround:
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

// A JIS X 0208 row and cell (1 to 94 each) as the Shift-JIS pair that
// stands for the same character.
int shift_jis_of(int row, int cell) {
  const int lead = (row + 1) / 2 + (row <= 62 ? 0x80 : 0xC0);
  const int trail = row % 2 == 1 ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
  return lead << 8 | trail;
}

void HostScreen::multibyte(unsigned char b) {
  using terminal::Encoding;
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
    if (u == -2) return;
    show(u == -1 ? 0 : static_cast<char32_t>(u));
    utf8_.clear();
    return;
  }
  const unsigned char first = first_;
  first_ = 0;
  if (encoding_ == Encoding::kShiftJis) {
    if (first != 0) {
      const bool trail = b >= 0x40 && b <= 0xFC && b != 0x7F;
      return show(trail ? cp932_char(first << 8 | b) : 0);
    }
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
    return show(cp932_char(shift_jis_of(first - 0xA0, b - 0xA0)));
  }
  if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) {
    first_ = b;
    return;
  }
  show(0);
}

void HostScreen::print(char32_t u) {
  const int width = xterm_width(u, ambiguous_width_);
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
  if (col_ > kColumns) {
    col_ = kColumns;
    pending_wrap_ = true;
  }
}

void HostScreen::csi(std::string_view params, char final) {
  std::vector<int> p;
  bool plain = true;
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
  if (!plain) {
    ++unknown;
    return;
  }
  auto arg = [&](std::size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
  pending_wrap_ = final == 'm' && pending_wrap_;
  switch (final) {
    case 'm':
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

std::string difference(const ConsoleScreen& console, const HostScreen& host, bool blink) {
  const bool euc_jp = host.encoding() == terminal::Encoding::kEucJp;
  // What the host shows for the console's character in a cell.
  auto shown = [&](const Cell& cell) -> std::string {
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
      if (want.continuation()) {
        const std::string left = shown(console.at(r, c - 1));
        std::size_t len;
        const long u = charset::next_utf8(std::u8string(left.begin(), left.end()), len);
        const bool narrow = xterm_width(static_cast<char32_t>(u), host.ambiguous_width()) == 1;
        if (narrow) text = left == "─" && c < kColumns ? "─" : " ";
      }
      if (got.text != text)
        return where(r, c) + "host shows \"" + got.text + "\", console \"" + text + "\"; host row: " +
               host.grid().row(r);
      console::Rendition expected = want.rendition;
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
