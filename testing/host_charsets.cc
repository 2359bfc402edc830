/*
 * Answers questions about characters from tables filled once, on first use, by asking iconv and
 * wcwidth about every code of interest. The public functions check the range and index the tables,
 * so no conversion runs per lookup. A missing converter or locale aborts the process, since empty
 * tables would make every answer wrong without a word.
 */
#include "testing/host_charsets.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kettochi::testing {
namespace {

[[noreturn]] void unavailable(const char* what) {
  std::fprintf(stderr, "the tests' terminal model needs %s\n", what);
  std::abort();
}

// Converts `n` bytes to one UTF-32 character with `cd`; 0 when iconv
// refuses them or makes anything but exactly one character of them.
char32_t one_char(iconv_t cd, const unsigned char* bytes, std::size_t n) {
  // Resets the converter, so that nothing of an earlier refused pair affects this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2];
  std::memcpy(in, bytes, n);
  char out[8];
  char* i = in;
  char* o = out;
  std::size_t in_left = n, out_left = sizeof out;
  // Four bytes of output are one character; UTF-32LE, with its order named, adds no byte order
  // mark that would count as another.
  if (iconv(cd, &i, &in_left, &o, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
      sizeof out - out_left != 4)
    return 0;
  // Put together byte by byte, whatever the host's order: 42 30 00 00 gives 0x3042.
  return static_cast<char32_t>(static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                               static_cast<unsigned char>(out[2]) << 16 |
                               static_cast<unsigned>(static_cast<unsigned char>(out[3])) << 24);
}

struct Tables {
  std::array<char32_t, 0x10000> cp932{};
  std::array<bool, 0x10000> euc_jp{};
  std::array<bool, 0x10000> jis{};
  // Signed, because wcwidth gives -1 for what cannot be printed.
  std::array<signed char, 0x10000> width{};

  Tables() {
    const iconv_t sjis = iconv_open("UTF-32LE", "CP932");
    const iconv_t euc = iconv_open("UTF-32LE", "EUC-JP");
    const iconv_t jis_sjis = iconv_open("UTF-32LE", "SHIFT_JIS");
    if (sjis == reinterpret_cast<iconv_t>(-1) || euc == reinterpret_cast<iconv_t>(-1) ||
        jis_sjis == reinterpret_cast<iconv_t>(-1))
      unavailable("iconv for CP932, SHIFT_JIS and EUC-JP");
    for (int b = 0xA1; b <= 0xDF; ++b) {
      const unsigned char one = static_cast<unsigned char>(b);
      cp932[b] = one_char(sjis, &one, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        // A lead of 0xA1-0xDF is a katakana by itself, so one_char finds no single character in
        // the pair and stores 0.
        cp932[lead << 8 | trail] = one_char(sjis, pair, 2);
        jis[lead << 8 | trail] = one_char(jis_sjis, pair, 2) != 0;
      }
    }
    for (int first = 0xA1; first <= 0xFE; ++first) {
      for (int second = 0xA1; second <= 0xFE; ++second) {
        const unsigned char pair[2] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
        euc_jp[first << 8 | second] = one_char(euc, pair, 2) != 0;
      }
    }
    iconv_close(sjis);
    iconv_close(euc);
    iconv_close(jis_sjis);

    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8) unavailable("the C.UTF-8 locale");
    // Changes the locale of this thread alone; it must be put back before the new one is freed.
    const locale_t before = uselocale(utf8);
    for (int u = 0; u < 0x10000; ++u) width[u] = static_cast<signed char>(wcwidth(static_cast<wchar_t>(u)));
    uselocale(before);
    freelocale(utf8);
  }
};

const Tables& tables() {
  // Concurrent first callers wait until the one construction is done.
  static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
  return *t;
}

}  // namespace

char32_t cp932_char(int code) { return code >= 0 && code < 0x10000 ? tables().cp932[code] : 0; }

bool euc_jp_has(int code) { return code >= 0 && code < 0x10000 && tables().euc_jp[code]; }

bool jis_x0208_has(int sjis_code) { return sjis_code >= 0 && sjis_code < 0x10000 && tables().jis[sjis_code]; }

int xterm_width(char32_t u, int ambiguous) {
  if (u < 0x80) return 1;
  if (u >= 0xFF61 && u <= 0xFFDC) return 1;  // half-width forms
  // Codes above 0xFFFF have no entry and take the ambiguous width.
  if (u < 0x10000 && tables().width[u] == 2) return 2;
  return ambiguous;
}

}  // namespace kettochi::testing
