// Which encoding the user's terminal speaks, decided once at start-up.
#pragma once

#include <cstddef>
#include <string_view>

namespace kettochi::terminal {

enum class Encoding { kShiftJis, kUtf8, kEucJp };

// From the first non-empty of LC_ALL, LC_CTYPE and LANG, by the codeset of
// the locale's name: the part after the dot, up to an '@' (ja_JP.SJIS,
// en_US.UTF-8@euro). Names are compared as the C library compares them, in
// any case and without '-' and '_'. Shift-JIS is sjis, shift_jis, shiftjis,
// cp932, ms932, windows-31j, pck (Solaris) and ms_kanji; EUC-JP is eucjp
// (euc-jp, eucJP, EUC_JP), ujis and the vendors' eucjpms (eucJP-ms,
// EUC-JP-MS); anything else is UTF-8. A name that the C library's alias file
// gives a codeset has that one: japanese, japanese.euc and ja_JP alone are
// EUC-JP, japanese.sjis Shift-JIS; any other name without a codeset is
// UTF-8. (For a host that can, a locale that is installed says its codeset
// itself: encoding_from_codeset.)
Encoding encoding_from_locale(const char* lc_all, const char* lc_ctype, const char* lang);

// From a codeset's name, as the C library gives it for a locale
// (nl_langinfo(CODESET): SHIFT_JIS, EUC-JP, UTF-8), by the names above.
Encoding encoding_from_codeset(const char* codeset);

// How names from the environment are matched, the one way for every name
// (codesets, locales, languages): whether `text` begins with `name`, written
// in lower case, in any ASCII case, with any of the characters `skipped`
// left out of `text` (those that follow the match too). Returns how much of
// `text` matched, or npos.
std::size_t match_folded(std::string_view text, std::string_view name, std::string_view skipped = {});

}  // namespace kettochi::terminal
