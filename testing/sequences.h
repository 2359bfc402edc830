// Console sequences by name, so that expected streams read like the screen.
#pragma once

#include <string>

#include "console/charset.h"

namespace kettochi::testing {

inline const std::string ESC = "\x1b";
inline const std::string CLS = "\x1b[2J";
inline std::string SGR(const std::string& p) { return "\x1b[" + p + "m"; }
inline std::string CUP(int r, int c) { return "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H"; }
inline const std::string CUD1 = "\x1b[B";
inline const std::string CUB2 = "\x1b[2D";
inline const std::string STAR = "\x81\x99";
inline const std::string HLINE = "\x86\xA2";
inline const std::string VLINE = "\x86\xA4";
inline const std::string BEL = "\x07";

}  // namespace kettochi::testing

namespace kettochi::testing {

// UTF-8 source text as plain bytes, for comparing and printing.
inline std::string str(std::u8string_view s) { return {s.begin(), s.end()}; }

// A question's number as its screen writes it: full-width digits and stop.
inline std::string question_number(int n) {
  std::string out;
  for (const char d : std::to_string(n)) console::charset::append_utf8(out, U'０' + static_cast<char32_t>(d - '0'));
  return out + "．";
}

}  // namespace kettochi::testing
