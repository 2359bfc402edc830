// Shift-JIS (code page 932) as the console shows it: which bytes pair up,
// how wide each character is, and conversion from and to Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kettochi::console::charset {

// First byte of a double-byte character.
constexpr bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Second byte of a double-byte character.
constexpr bool is_trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// Half-width katakana and its punctuation, one byte and one column.
constexpr bool is_halfwidth_kana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// The console's own line-drawing pieces, which have no place in code page 932.
inline constexpr int kHorizontalPiece = 0x86A2;
inline constexpr int kVerticalPiece = 0x86A4;
inline constexpr int kStar = 0x8199;  // "☆"

// The character of a double-byte code (lead << 8 | trail), the line-drawing
// pieces included; 0 when the code stands for nothing.
char32_t decode_pair(unsigned char lead, unsigned char trail);
// The character of a single byte; 0 for the bytes that stand for nothing.
char32_t decode_single(unsigned char b);
// The Shift-JIS code of a character (one byte up to 0xFF, else lead << 8 |
// trail), or -1 when the console has no such character.
int encode(char32_t u);

// Reads one UTF-8 character from the front of `s`; returns the code point and
// stores its length in `len`, or returns -1 with `len` the bytes to skip when
// the front is not valid UTF-8, or -2 when `s` ends inside a character.
long next_utf8(std::u8string_view s, std::size_t& len);
// Writes the UTF-8 form of `u` (at most 4 bytes) to `out`; returns how many
// bytes it took. The one encoder: append_utf8 and the terminal's translation
// use it.
int encode_utf8(char32_t u, char out[4]);
// Appends the UTF-8 form of `u`.
void append_utf8(std::string& out, char32_t u);

// A JIS X 0208 character as its row and cell, each 1 to 94.
struct JisRowCell {
  int row, cell;
  friend constexpr bool operator==(const JisRowCell&, const JisRowCell&) = default;
};
// A double-byte Shift-JIS code (lead << 8 | trail) as the JIS X 0208 row and
// cell it stands for: rows 1 to 94 for lead bytes 0x81-0x9F and 0xE0-0xEF
// (beyond them, the rows code page 932 adds past 94).
constexpr JisRowCell jis_of_sjis(int code) {
  const int lead = code >> 8, trail = code & 0xFF;
  const int row = 2 * (lead - (lead <= 0x9F ? 0x81 : 0xC1)) + 1 + (trail >= 0x9F ? 1 : 0);
  const int cell = trail >= 0x9F ? trail - 0x9E : trail - 0x3F - (trail >= 0x80 ? 1 : 0);
  return {row, cell};
}
// The other way: the Shift-JIS code of a JIS X 0208 row and cell.
constexpr int sjis_of_jis(JisRowCell jis) {
  const int lead = (jis.row + 1) / 2 + (jis.row <= 62 ? 0x80 : 0xC0);
  const int trail = jis.row % 2 == 1 ? jis.cell + 0x3F + (jis.cell >= 64 ? 1 : 0) : jis.cell + 0x9E;
  return lead << 8 | trail;
}

// Converts a text written in the source to the console's bytes. A character
// the console lacks becomes "〓" (0x81AC), which the tests never let through.
std::string to_sjis(std::u8string_view text);
// The text back in UTF-8, for tests and messages; "〓" for bytes that stand for nothing.
std::u8string to_utf8(std::string_view sjis);
// Screen columns a Shift-JIS text takes: two for each double-byte character,
// one for every other byte.
int columns(std::string_view sjis);

}  // namespace kettochi::console::charset
