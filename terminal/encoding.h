// Which encoding the user's terminal speaks, decided once at start-up.
#pragma once

#include <string_view>

namespace kettochi::terminal {

enum class Encoding { kShiftJis, kUtf8, kEucJp };

// From the first non-empty of LC_ALL, LC_CTYPE and LANG: Shift-JIS when it
// names that character set (sjis, shift_jis, shift-jis, cp932, ms932 or
// windows-31j, in any case); UTF-8 otherwise.
Encoding encoding_from_locale(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kettochi::terminal
