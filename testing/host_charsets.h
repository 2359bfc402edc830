// What a Shift-JIS or EUC-JP terminal's converter (luit, a code page 932
// console) reads in the bytes it gets, and how many columns an xterm gives a
// character: from the C library (iconv(3) for code page 932 and EUC-JP,
// wcwidth(3) in a UTF-8 locale), never from the program's own tables, for
// the tests' terminal model and the fuzzers' checks.
#pragma once

namespace kettochi::testing {

// The character code page 932 reads for a half-width katakana byte
// (0xA1-0xDF) or a pair (lead << 8 | trail); 0 for none.
char32_t cp932_char(int code);
// True when EUC-JP has the two-byte character (first << 8 | second).
bool euc_jp_has(int code);
// True when JIS X 0208, the character set of EUC-JP's pairs, has the
// character of a Shift-JIS pair (lead << 8 | trail).
bool jis_x0208_has(int sjis_code);
// Columns an xterm gives `u`: 2 when wide everywhere (East Asian Wide or
// Fullwidth), 1 for ASCII and half-width forms, `ambiguous` for the rest.
int xterm_width(char32_t u, int ambiguous);

}  // namespace kettochi::testing
