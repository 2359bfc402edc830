// Which encoding the user's terminal speaks, decided once at start-up.
#pragma once

namespace kettochi::terminal {

enum class Encoding { kShiftJis, kUtf8, kEucJp };

// From the first non-empty of LC_ALL, LC_CTYPE and LANG, by the codeset of
// the locale's name: the part after the dot, up to an '@' (ja_JP.SJIS,
// en_US.UTF-8@euro). Names are compared as the C library compares them, in
// any case and without '-' and '_'. Shift-JIS is sjis, shift_jis, shiftjis,
// cp932, ms932, windows-31j, pck (Solaris) and ms_kanji; EUC-JP is eucjp
// (euc-jp, eucJP, EUC_JP) and ujis; anything else, and a name without a
// codeset, is UTF-8.
Encoding encoding_from_locale(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kettochi::terminal
