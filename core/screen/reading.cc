/*
 * Turns drawn text into text for reading and stores it as passages. append_tidied cuts a text into
 * words, drops the decoration and hands the rest to run_on, which alone decides on spaces; tidy
 * and joined are built on it. Said owns the strings its passages view, so the two arrays must stay
 * in step.
 */
#include "screen/reading.h"

namespace kettochi {
namespace {

bool is_decoration(std::string_view word) {
  return word.find_first_not_of("-=>:|*") == std::string_view::npos;
}

// Whether the UTF-8 text starts or ends with an ASCII character.
bool ascii_first(std::string_view s) { return !s.empty() && static_cast<unsigned char>(s.front()) < 0x80; }
bool ascii_last(std::string_view s) { return !s.empty() && static_cast<unsigned char>(s.back()) < 0x80; }

std::string_view as_chars(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

void run_on(std::string& text, std::string_view part) {
  if (part.empty()) return;
  // Thus "a" and "ひとくち" get a space between them, while "血" and "糖" close up.
  if (!text.empty() && (ascii_last(text) || ascii_first(part))) text += ' ';
  text += part;
}

std::string tidy(std::u8string_view source) {
  std::string out;
  out.reserve(source.size());
  append_tidied(out, source);
  return out;
}

void append_tidied(std::string& out, std::u8string_view source) {
  const std::string_view text = as_chars(source);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \r\n", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // Only a word made wholly of signs is dropped: "->" goes, but a sign inside a longer word
    // stays.
    if (!is_decoration(word)) run_on(out, word);
    at = end;
  }
}

std::string joined(std::span<const std::u8string_view> lines) {
  std::string out;
  std::size_t size = 0;
  for (const std::u8string_view line : lines) size += line.size() + 1;
  out.reserve(size);
  for (const std::u8string_view line : lines) append_tidied(out, line);
  return out;
}


std::pair<std::string_view, std::string_view> split_number(std::string_view text) {
  // Full-width digits are EF BC 90 to EF BC 99, the full-width full stop
  // EF BC 8E.
  std::size_t at = 0;
  // The length is tested first, so text[at + 2] stays in range. For "１０．" the loop stops at 6 and
  // the number is 9 bytes; digits without the full stop count as no number.
  while (at + 3 <= text.size() && text.substr(at, 2) == "\xEF\xBC" &&
         static_cast<unsigned char>(text[at + 2]) >= 0x90 && static_cast<unsigned char>(text[at + 2]) <= 0x99)
    at += 3;
  if (at == 0 || text.substr(at, 3) != "\xEF\xBC\x8E") return {{}, text};
  return {text.substr(0, at + 3), text.substr(at + 3)};
}

Said& Said::add(Kind kind, std::string text) {
  // Once all eight places are taken, further texts are dropped without notice.
  if (text.empty() || count_ == kRoom) return *this;
  texts_[count_] = std::move(text);
  // The view is taken from the stored string, after the move, because the parameter ends with the
  // call.
  passages_[count_] = {kind, texts_[count_]};
  ++count_;
  return *this;
}

Said& Said::add(Kind kind, const InWords& text) { return add(kind, std::string(as_chars(text.words))); }

Said& Said::add_paragraphs(Kind kind, std::span<const console::Line> lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    append_tidied(text, lines[i].text);
    // Rows 5, 6 and 8 make two passages, 5 with 6 and then 8; the exchange leaves the text empty
    // for the next one.
    if (i + 1 == lines.size() || lines[i + 1].pos.row != lines[i].pos.row + 1) add(kind, std::exchange(text, {}));
  }
  return *this;
}

void Said::point() {
  // Short strings may keep their characters inside the object, so after a move the old views could
  // point into the moved-from Said.
  for (std::size_t i = 0; i < count_; ++i) passages_[i].text = texts_[i];
}

Said& Said::add_numbered(Kind kind, std::string_view text) {
  const auto [number, rest] = split_number(text);
  add(Kind::kNumber, std::string(number));
  return add(kind, std::string(rest));
}

}  // namespace kettochi
