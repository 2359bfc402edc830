#include "terminal/utf8_layer.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "console/charset.h"

namespace kettochi::terminal {

using console::Rendition;
using console::Sequence;
namespace charset = console::charset;

bool surely_wide(char32_t u) {
  return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x3096) ||
         (u >= 0x309B && u <= 0x33FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
         (u >= 0xA000 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF01 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

namespace {

void append_number(std::string& out, int n) {
  std::array<char, 12> buf;
  out.append(buf.data(), std::to_chars(buf.data(), buf.data() + buf.size(), n).ptr);
}

}  // namespace

Utf8Layer::Utf8Layer() : parser_(*this) {}

void Utf8Layer::feed(std::string_view bytes, std::string& host) {
  host_ = &host;
  parser_.feed(bytes);
  host_ = nullptr;
}

void Utf8Layer::resync(std::string& host) {
  host_ = &host;
  send_rendition(rendition_);
  send_position();
  placed_ = true;
  host_ = nullptr;
}

void Utf8Layer::send_position() {
  *host_ += "\x1b[";
  append_number(*host_, cursor_.row);
  *host_ += ';';
  append_number(*host_, std::min(cursor_.col, console::kColumns));
  *host_ += 'H';
}

// Reset, the console's white on black, then what the rendition adds.
void Utf8Layer::send_rendition(const Rendition& r) {
  *host_ += "\x1b[0;3";
  append_number(*host_, r.fg);
  *host_ += ";4";
  append_number(*host_, r.bg);
  if (r.bold) *host_ += ";1";
  if (r.underline) *host_ += ";4";
  if (r.blink) *host_ += ";5";
  if (r.reverse) *host_ += ";7";
  *host_ += 'm';
}

void Utf8Layer::place() {
  if (!placed_) send_position();
  placed_ = true;
}

void Utf8Layer::on_char(int code, int width) {
  char32_t u;
  if (width == 2) {
    u = charset::decode_pair(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
    if (u == 0) u = U'〓';
  } else {
    u = charset::decode_single(static_cast<unsigned char>(code));
    if (u == 0) u = U'?';
  }
  if (cursor_.must_wrap(width)) {
    place();
    *host_ += "\r\n";
    cursor_.wrap();
  }
  if (width == 1 || surely_wide(u)) {
    place();
    charset::append_utf8(*host_, u);
    cursor_.advance(width);
    return;
  }
  // A character the host may show one column wide or two: fill its right
  // half first, then write it at its own column; where the host's cursor
  // ends is not known, so the next output positions it again. A horizontal
  // line piece is filled with line so that it stays unbroken on a host that
  // shows it narrow.
  const int col = cursor_.col;
  cursor_.col = col + 1;
  send_position();
  charset::append_utf8(*host_, u == U'─' && col + 1 < console::kColumns ? U'─' : U' ');
  cursor_.col = col;
  send_position();
  charset::append_utf8(*host_, u);
  cursor_.advance(2);
  placed_ = false;
}

void Utf8Layer::on_control(unsigned char byte) {
  if (byte != 7) place();
  *host_ += static_cast<char>(byte);
  if (byte == 13) cursor_.carriage_return();
  if (byte == 10) cursor_.line_feed();
}

void Utf8Layer::erase(int mode) {
  const bool normal = rendition_ == Rendition{};
  if (mode != 2) place();
  send_rendition(Rendition{});
  *host_ += mode == 2 ? "\x1b[2J" : mode == 1 ? "\x1b[1J" : "\x1b[0J";
  if (mode == 2) {
    cursor_ = console::Cursor{};
    placed_ = false;
  }
  if (!normal) send_rendition(rendition_);
}

void Utf8Layer::on_csi(const Sequence& seq) {
  if (seq.unusual) return;
  if (seq.final == 'm') {
    rendition_ = console::rendition_of(seq);
    return send_rendition(rendition_);
  }
  if (seq.final == 'J') {
    const int mode = seq.count ? seq.params[0] : 0;
    if (mode <= 2) erase(mode);
    return;
  }
  if (cursor_.move(seq)) placed_ = false;
}

}  // namespace kettochi::terminal
