#include "console/charset.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kettochi::console::charset {
namespace {

// Code page 932 has only characters of the Basic Multilingual Plane: a code
// point beyond it would not compile here.
struct UnicodeToSjis {
  char16_t unicode;
  std::uint16_t sjis;
};

#include "console/cp932_table.inc"

constexpr int lead_index(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }
constexpr unsigned char lead_of(int index) { return static_cast<unsigned char>(index < 31 ? 0x81 + index : 0xE0 + index - 31); }

// The way from Unicode, made once from the way to it rather than kept as a
// table of its own (37 kB of the page's module, most of what it downloads
// that compresses least). A character with more than one code gets the one
// iconv gives it: the lowest, but that NEC's selection of IBM's extensions
// (lead bytes 0xED and 0xEE) gives way to IBM's own (0xFA to 0xFC).
class FromUnicode {
 public:
  FromUnicode() {
    std::array<std::uint64_t, 0x10000 / 64> seen{};
    auto add = [&](char32_t u, int code) {
      std::uint64_t& word = seen[u / 64];
      const std::uint64_t bit = std::uint64_t{1} << (u % 64);
      // A code preferred to this one has the character; or a table longer
      // than its count, which Charset.EncodesAsIconvDoes would tell.
      if ((word & bit) || size_ == kUnicodeCount) return;
      word |= bit;
      table_[static_cast<std::size_t>(size_++)] = {static_cast<char16_t>(u), static_cast<std::uint16_t>(code)};
    };
    for (int b = 0; b < 0x100; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      if (b == 0 || decode_single(byte) != 0) add(decode_single(byte), b);
    }
    for (const bool nec_selected : {false, true}) {
      for (int index = 0; index < 60; ++index) {
        const unsigned char lead = lead_of(index);
        if ((lead == 0xED || lead == 0xEE) != nec_selected) continue;
        for (int trail = 0; trail < 189; ++trail) {
          const char16_t u = kPairToUnicode[index * 189 + trail];
          if (u != 0) add(u, lead << 8 | (trail + 0x40));
        }
      }
    }
    std::sort(table_.begin(), table_.begin() + size_,
              [](const UnicodeToSjis& a, const UnicodeToSjis& b) { return a.unicode < b.unicode; });
  }
  [[nodiscard]] int find(char32_t u) const {
    const auto* end = table_.data() + size_;
    const auto* it = std::lower_bound(table_.data(), end, u, [](const UnicodeToSjis& e, char32_t v) { return e.unicode < v; });
    return it == end || it->unicode != u ? -1 : it->sjis;
  }

 private:
  std::array<UnicodeToSjis, kUnicodeCount> table_{};
  int size_ = 0;
};

const FromUnicode& from_unicode() {
  static const FromUnicode table;
  return table;
}

}  // namespace

char32_t decode_pair(unsigned char lead, unsigned char trail) {
  if (!is_lead(lead) || !is_trail(trail)) return 0;
  const int code = lead << 8 | trail;
  // The line pieces are answered before the table, as code page 932 has no place for them.
  if (code == kHorizontalPiece) return U'─';
  if (code == kVerticalPiece) return U'│';
  // Each lead byte has 189 slots, for trail bytes 0x40 to 0xFC; the one for 0x7F is never reached.
  // 0x93 0x9C is 18 * 189 + 92 = 3494.
  return kPairToUnicode[lead_index(lead) * 189 + (trail - 0x40)];
}

char32_t decode_single(unsigned char b) {
  if (b < 0x80) return b;
  if (is_halfwidth_kana(b)) return 0xFF61 + (b - 0xA1);
  return 0;
}

int encode(char32_t u) {
  if (u > 0xFFFF) return -1;
  return from_unicode().find(u);
}

long next_utf8(std::u8string_view s, std::size_t& len) {
  // The caller must not pass an empty text.
  const auto b0 = static_cast<unsigned char>(s[0]);
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t u;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2, u = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3, u = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4, u = b0 & 0x07;
  } else {
    return -1;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return -2;
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) {
      // Skips only the bytes before the one that broke the sequence, so that byte is read afresh:
      // after 0xE7 "a" the "a" survives.
      len = i;
      return -1;
    }
    u = u << 6 | (b & 0x3F);
  }
  len = need;
  // Refuses forms longer than the character needs, surrogates and values past 0x10FFFF. The length
  // is already set, so the whole sequence is skipped.
  const char32_t min = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return -1;
  return static_cast<long>(u);
}

int encode_utf8(char32_t u, char out[4]) {
  auto put = [&](int at, unsigned v) { out[at] = static_cast<char>(v); };
  if (u < 0x80) {
    put(0, u);
    return 1;
  }
  if (u < 0x800) {
    put(0, 0xC0 | u >> 6);
    put(1, 0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    // 0x7CD6 becomes 0xE7 0xB3 0x96: the top four bits, then six and six.
    put(0, 0xE0 | u >> 12);
    put(1, 0x80 | (u >> 6 & 0x3F));
    put(2, 0x80 | (u & 0x3F));
    return 3;
  }
  put(0, 0xF0 | u >> 18);
  put(1, 0x80 | (u >> 12 & 0x3F));
  put(2, 0x80 | (u >> 6 & 0x3F));
  put(3, 0x80 | (u & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t u) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(encode_utf8(u, bytes)));
}

std::string to_sjis(std::u8string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t len;
    const long u = next_utf8(text, len);
    const int code = u < 0 ? -1 : encode(static_cast<char32_t>(u));
    // Broken UTF-8 and characters the console lacks end up alike. A text cut after two bytes of
    // three gives two "〓", one for each byte.
    const int put = code < 0 ? 0x81AC : code;
    if (put > 0xFF) out += static_cast<char>(put >> 8);
    out += static_cast<char>(put & 0xFF);
    text.remove_prefix(std::min(len, text.size()));
  }
  return out;
}

std::u8string to_utf8(std::string_view sjis) {
  std::string out;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    char32_t u;
    // A lead byte takes the next byte with it even if the two form no character. A lead byte at
    // the very end is decoded alone and becomes "〓".
    if (is_lead(b) && i + 1 < sjis.size()) {
      u = decode_pair(b, static_cast<unsigned char>(sjis[++i]));
    } else {
      u = decode_single(b);
    }
    append_utf8(out, u ? u : U'〓');
  }
  return {out.begin(), out.end()};
}

int columns(std::string_view sjis) {
  int cols = 0;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    // Pairs bytes as to_utf8 does, so a lone lead byte at the end counts as one column.
    if (is_lead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size()) ++i, ++cols;
    ++cols;
  }
  return cols;
}

}  // namespace kettochi::console::charset
