#include "terminal/encoding.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kettochi::terminal {
namespace {

struct Codeset {
  std::string_view name;  // lower case, without '-' and '_'
  Encoding encoding;
};

// The codesets that name an encoding other than UTF-8.
constexpr std::array<Codeset, 10> kCodesets{{
    {"sjis", Encoding::kShiftJis},
    {"shiftjis", Encoding::kShiftJis},
    {"cp932", Encoding::kShiftJis},
    {"ms932", Encoding::kShiftJis},
    {"windows31j", Encoding::kShiftJis},
    {"pck", Encoding::kShiftJis},
    {"mskanji", Encoding::kShiftJis},
    {"eucjp", Encoding::kEucJp},
    {"ujis", Encoding::kEucJp},
    {"eucjpms", Encoding::kEucJp},
}};

// The names of the C library's alias file (locale.alias) that stand for a
// Japanese locale of another encoding than UTF-8, without saying it in a
// codeset of their own.
constexpr std::array<Codeset, 3> kAliases{{
    {"japanese", Encoding::kEucJp},
    {"japanese.euc", Encoding::kEucJp},
    {"ja_jp", Encoding::kEucJp},
}};

// Whether `a` is the name `b` (lower case), in any case.
bool same_name(std::string_view a, std::string_view b) { return match_folded(a, b) == a.size(); }

// Whether `codeset`, in any case and with any '-' and '_', is `name`.
bool names(std::string_view codeset, std::string_view name) { return match_folded(codeset, name, "-_") == codeset.size(); }

// The codeset part of a locale's name: after the dot, up to an '@'; empty
// when there is none.
std::string_view codeset_of(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view rest = locale.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

Encoding from_codeset(std::string_view codeset) {
  for (const Codeset& c : kCodesets)
    if (names(codeset, c.name)) return c.encoding;
  return Encoding::kUtf8;
}

}  // namespace

std::size_t match_folded(std::string_view text, std::string_view name, std::string_view skipped) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto skip = [&](std::size_t at) {
    while (at < text.size() && skipped.find(text[at]) != std::string_view::npos) ++at;
    return at;
  };
  std::size_t at = skip(0);
  for (const char c : name) {
    if (at == text.size() || lower(text[at]) != c) return std::string_view::npos;
    at = skip(at + 1);
  }
  return at;
}

Encoding encoding_from_locale(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = "";
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v && *v) {
      name = v;
      break;
    }
  }
  const std::string_view locale(name);
  const std::string_view without_modifier = locale.substr(0, locale.find('@'));
  for (const Codeset& alias : kAliases)
    if (same_name(without_modifier, alias.name)) return alias.encoding;
  return from_codeset(codeset_of(name));
}

Encoding encoding_from_codeset(const char* codeset) { return from_codeset(codeset ? codeset : ""); }

}  // namespace kettochi::terminal
