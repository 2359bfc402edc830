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
// Appends the UTF-8 form of `u`.
void append_utf8(std::string& out, char32_t u);

// Converts a text written in the source to the console's bytes. A character
// the console lacks becomes "〓" (0x81AC), which the tests never let through.
std::string to_sjis(std::u8string_view text);
// The text back in UTF-8, for tests and messages; "〓" for bytes that stand for nothing.
std::u8string to_utf8(std::string_view sjis);
// Screen columns a Shift-JIS text takes: two for each double-byte character,
// one for every other byte.
int columns(std::string_view sjis);

}  // namespace kettochi::console::charset
