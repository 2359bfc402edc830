#include "terminal/notice.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "console/line_breaking.h"
#include "terminal/translation.h"

namespace kettochi::terminal {
namespace {

constexpr int kUnlimited = 1 << 20;

constexpr bool is_ascii(char8_t c) { return static_cast<unsigned char>(c) < 0x80; }

// A space no line breaks at (U+00A0), which keeps a number with its words;
// a terminal is sent a space.
constexpr std::u8string_view kNoBreak = u8"\u00A0";

bool no_break_at(std::u8string_view text, std::size_t at) { return text.substr(at).starts_with(kNoBreak); }

// The length in bytes of the UTF-8 character at `at`, and the columns a
// terminal gives it: the notice's characters are ASCII or full-width, but
// for its spaces no line breaks at.
std::size_t length_at(std::u8string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(n, text.size() - at);
}
int width_at(std::u8string_view text, std::size_t at) { return is_ascii(text[at]) || no_break_at(text, at) ? 1 : 2; }

// One sentence or two of the notice, its numbers written in.
class Paragraph {
 public:
  Paragraph& operator<<(std::u8string_view text) {
    const std::size_t n = std::min(text.size(), bytes_.size() - size_);
    std::copy_n(text.data(), n, bytes_.data() + size_);
    size_ += n;
    return *this;
  }
  Paragraph& operator<<(int n) {
    std::array<char8_t, 12> digits{};
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char8_t>(u8'0' + n % 10);
      n /= 10;
    } while (n > 0 && count < digits.size());
    std::reverse(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(count));
    return *this << std::u8string_view(digits.data(), count);
  }
  [[nodiscard]] std::u8string_view text() const { return {bytes_.data(), size_}; }

 private:
  std::array<char8_t, 192> bytes_{};
  std::size_t size_ = 0;
};

// What no line break goes inside, from `begin` (no space): a run of ASCII
// without a space (a word, a number, with their marks), or one full-width
// character; either with the marks kept off a line's start that follow it;
// and so on after each space no line breaks at.
struct Piece {
  std::size_t begin = 0, end = 0;
  int width = 0;
  bool number = false;  // it holds a digit
};

Piece piece_at(std::u8string_view text, std::size_t begin) {
  Piece p{begin, begin, 0, false};
  while (true) {
    if (is_ascii(text[p.end])) {
      for (; p.end < text.size() && is_ascii(text[p.end]) && text[p.end] != u8' '; ++p.end, ++p.width)
        p.number = p.number || (text[p.end] >= u8'0' && text[p.end] <= u8'9');
    } else {
      p.end += length_at(text, p.end);
      p.width += 2;
    }
    while (p.end < text.size() && !is_ascii(text[p.end]) && !no_break_at(text, p.end)) {
      const std::size_t n = length_at(text, p.end);
      if (!console::kept_off_line_start(text.substr(p.end, n))) break;
      p.end += n;
      p.width += 2;
    }
    if (!no_break_at(text, p.end)) return p;
    p.end += kNoBreak.size();
    p.width += 1;
    if (p.end == text.size()) return p;
  }
}

std::size_t after_spaces(std::u8string_view text, std::size_t at) {
  while (at < text.size() && text[at] == u8' ') ++at;
  return at;
}

// One line of a paragraph: text[begin, end), `width` columns wide; the next
// line begins at `next`. Empty: nothing more of the paragraph goes in.
struct Line {
  std::size_t begin = 0, end = 0, next = 0;
  int width = 0;
  [[nodiscard]] bool empty() const { return end == begin; }
};

// The line that begins at `at`: as many pieces as fit in `columns`, with
// the spaces between them where they stand (the space at the break is left
// out). A piece wider than a whole line is cut where the line ends (a word
// longer than the window is wide); a number never is: the paragraph ends
// before it.
Line line_at(std::u8string_view text, std::size_t at, int columns) {
  at = after_spaces(text, at);
  Line line{at, at, at, 0};
  while (true) {
    const std::size_t from = after_spaces(text, line.end);
    if (from == text.size()) break;
    const Piece p = piece_at(text, from);
    const int space = line.empty() ? 0 : static_cast<int>(from - line.end);
    if (line.width + space + p.width <= columns) {
      line.end = p.end;
      line.width += space + p.width;
      continue;
    }
    if (line.empty() && !p.number) {
      std::size_t cut = p.begin;
      while (cut < p.end && line.width + width_at(text, cut) <= columns) {
        line.width += width_at(text, cut);
        cut += length_at(text, cut);
      }
      line.end = cut;
    }
    break;
  }
  line.next = line.end;
  return line;
}

int lines_in(std::u8string_view text, int columns) {
  int n = 0;
  for (Line line = line_at(text, 0, columns); !line.empty(); line = line_at(text, line.next, columns)) ++n;
  return n;
}

// A line that the paragraph does not go on after, though it would: ended
// after its last sentence where it has one, else after its last clause,
// else where it is (after its last whole word).
std::size_t cut_back(std::u8string_view text, const Line& line) {
  std::size_t sentence = 0, clause = 0;
  for (std::size_t at = after_spaces(text, line.begin); at < line.end; at = after_spaces(text, at)) {
    const std::size_t end = std::min(piece_at(text, at).end, line.end);
    const std::u8string_view piece = text.substr(at, end - at);
    if (piece.ends_with(u8".") || piece.ends_with(u8"。")) sentence = end;
    if (piece.ends_with(u8",") || piece.ends_with(u8";") || piece.ends_with(u8"、")) clause = end;
    at = end;
  }
  return sentence != 0 ? sentence : clause != 0 ? clause : line.end;
}

// A paragraph in at most `most` lines of `columns`, each ended by CR LF.
void put(std::u8string_view text, int columns, int most, Encoding host, std::string& out) {
  Line line = line_at(text, 0, columns);
  for (int n = 0; n < most && !line.empty(); ++n) {
    const Line next = line_at(text, line.next, columns);
    const std::size_t end = n + 1 == most && !next.empty() ? cut_back(text, line) : line.end;
    for (std::u8string_view rest = text.substr(line.begin, end - line.begin); !rest.empty();) {
      const std::size_t at = std::min(rest.find(kNoBreak), rest.size());
      append_text(host, rest.substr(0, at), out);
      if (at == rest.size()) break;
      out += ' ';
      rest.remove_prefix(at + kNoBreak.size());
    }
    out += "\r\n";
    line = next;
  }
}

int lines_in(std::span<const Paragraph> paragraphs, int columns) {
  int n = 0;
  for (const Paragraph& p : paragraphs) n += lines_in(p.text(), columns);
  return n;
}

void put(std::span<const Paragraph> paragraphs, int columns, Encoding host, std::string& out) {
  for (const Paragraph& p : paragraphs) put(p.text(), columns, kUnlimited, host, out);
}

}  // namespace

void append_notice(Encoding host, WindowSize has, bool going_on, std::string& out) {
  const int columns = has.columns > 0 ? has.columns : kUnlimited;
  // The last row is left for the cursor; the first line stays on a window
  // of fewer rows than there are languages.
  const int rows = has.rows > 0 ? std::max(has.rows - 1, 2) : kUnlimited;
  const int need_columns = kScreensNeed.columns, need_rows = kScreensNeed.rows;
  out += Translation::kHostReset;
  out += "\x1b[2J\x1b[1;1H";

  // The spaces no line breaks at keep each number with its words.
  std::array<Paragraph, 5> japanese, english;
  japanese[0] << u8"端末の画面が小さすぎます。";
  japanese[1] << u8"いまは横\u00A0" << has.columns << u8"\u00A0桁、縦\u00A0" << has.rows << u8"\u00A0行です。";
  japanese[2] << u8"表示には横\u00A0" << need_columns << u8"\u00A0桁、縦\u00A0" << need_rows << u8"\u00A0行が必要です。";
  japanese[3] << (going_on ? u8"画面を広げると続きます。" : u8"画面を広げると始まります。");
  japanese[4] << (going_on ? u8"リターンキーで、このまま続けます。" : u8"リターンキーで、このまま始めます。");
  english[0] << u8"The terminal is too small.";
  english[1] << u8"It is " << has.columns << u8"\u00A0columns by\u00A0" << has.rows << u8"\u00A0rows;";
  english[2] << u8"kettochi needs " << need_columns << u8"\u00A0columns by\u00A0" << need_rows << u8"\u00A0rows.";
  english[3] << (going_on ? u8"It goes on as soon as the window is larger," : u8"It starts as soon as the window is larger,");
  english[4] << u8"or at Return as it is.";
  if (lines_in(japanese, columns) + 1 + lines_in(english, columns) <= rows) {
    put(japanese, columns, host, out);
    out += "\r\n";
    put(english, columns, host, out);
    return;
  }

  // The shorter notice: the heading, the sizes, what to do.
  std::array<Paragraph, 3> short_japanese, short_english;
  short_japanese[0] << u8"端末の画面が小さすぎます。";
  short_japanese[1] << u8"いまは横\u00A0" << has.columns << u8"\u00A0桁、縦\u00A0" << has.rows << u8"\u00A0行です。横\u00A0"
                    << need_columns << u8"\u00A0桁、縦\u00A0" << need_rows << u8"\u00A0行が必要です。";
  short_japanese[2] << (going_on ? u8"広げるか、リターンキーで続きます。" : u8"広げるか、リターンキーで始まります。");
  short_english[0] << u8"The terminal is too small.";
  short_english[1] << u8"It is " << has.columns << u8"\u00A0columns by\u00A0" << has.rows << u8"\u00A0rows, not\u00A0"
                   << need_columns << u8"\u00A0by\u00A0" << need_rows << u8".";
  short_english[2] << (going_on ? u8"It goes on when larger, or at Return." : u8"It starts when larger, or at Return.");
  const int in_japanese = lines_in(short_japanese, columns), in_english = lines_in(short_english, columns);
  if (in_japanese + in_english <= rows) {
    put(short_japanese, columns, host, out);
    if (in_japanese + 1 + in_english <= rows) out += "\r\n";
    put(short_english, columns, host, out);
    return;
  }

  // As many lines of each language as the rows allow, Japanese first: of
  // each, the heading, then what to do, then the sizes, each whole where it
  // fits, else in what lines are left.
  const auto say = [&](const std::array<Paragraph, 3>& paragraphs, int lines) {
    std::array<int, 3> most{};
    for (const int i : {0, 2, 1}) {
      most[i] = std::min(lines_in(paragraphs[i].text(), columns), lines);
      lines -= most[i];
    }
    for (int i = 0; i < 3; ++i) put(paragraphs[i].text(), columns, most[i], host, out);
  };
  say(short_japanese, (rows + 1) / 2);
  say(short_english, rows / 2);
}

}  // namespace kettochi::terminal
