// page_facts: what the page's build takes from the program itself, as JSON on
// standard output:
//
//   "wide":  the characters the console shows two columns wide (every
//            double-byte character of its Shift-JIS, the line pieces
//            included), as ranges of code points [first, last];
//   "shown": every character the screens can show, for the page's font:
//            those the program writes on its own, found by running it
//            through every screen and every score, and those a typed key can
//            echo (printable ASCII and half-width katakana);
//   "questions": the number of the quiz's questions;
//   "pause":  the typewriter's pause after each pair of bytes, in
//            milliseconds;
//   "homepage": the project's page its publisher named (KETTOCHI_HOMEPAGE),
//            for the page's footer, or "".
//
// Run by web/tools/build.mjs at build time; it reads nothing else.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/charset.h"
#include "console/console.h"
#include "console/stream.h"
#include "screen/screen.h"
#include "course/program.h"
#include "terminal/pacing.h"
#include "settings.h"

namespace {

using namespace kettochi;
namespace charset = console::charset;

// Collects every character in the console's stream.
class Characters final : public console::Output, private console::StreamHandler {
 public:
  Characters() : parser_(*this) {}
  bool write(std::string_view bytes) override {
    parser_.feed(bytes);
    return true;
  }
  std::set<char32_t> seen;

 private:
  void on_char(int code, int width) override {
    const char32_t u = width == 2 ? charset::decode_pair(static_cast<unsigned char>(code >> 8),
                                                         static_cast<unsigned char>(code))
                                  : charset::decode_single(static_cast<unsigned char>(code));
    if (u != 0) seen.insert(u);
  }
  void on_control(unsigned char) override {}
  void on_csi(const console::Sequence&) override {}
  console::StreamParser parser_;
};

class ScriptedKeys final : public console::Keys, public console::Pause {
 public:
  explicit ScriptedKeys(std::string keys) : keys_(std::move(keys)) {}
  std::optional<std::uint8_t> read() override {
    if (next_ == keys_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(keys_[next_++]);
  }
  bool pause() override { return true; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// Every screen: the preface, the quiz menu and the essay from each way in,
// the twenty questions and the report with its verdict for every score from
// 0 to 20, then the closing screen.
std::string every_screen() {
  std::string keys = "1\r" "2bz" "3z";
  for (int know = 0; know <= 20; ++know) {
    keys += "2a";
    for (int q = 1; q <= 20; ++q) {
      keys += q <= know ? '1' : '0';
      if (q < 20) keys += '\r';
    }
    keys += know % 2 ? "w" : "tz";
  }
  return keys + "4";
}

void print_ranges(const std::vector<char32_t>& sorted) {
  std::printf("[");
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) ++j;
    std::printf("%s[%u,%u]", i ? "," : "", static_cast<unsigned>(sorted[i]), static_cast<unsigned>(sorted[j]));
    i = j + 1;
  }
  std::printf("]");
}

}  // namespace

int main() {
  std::vector<char32_t> wide;
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (const char32_t u = charset::decode_pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)))
        wide.push_back(u);
  std::sort(wide.begin(), wide.end());
  wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
  for (int b = 0; b <= 0xFF; ++b) {
    const char32_t u = charset::decode_single(static_cast<unsigned char>(b));
    if (u != 0 && std::binary_search(wide.begin(), wide.end(), u)) {
      std::fprintf(stderr, "page_facts: U+%04X is both one byte and two\n", static_cast<unsigned>(u));
      return 1;
    }
  }

  Characters out;
  ScriptedKeys keys(every_screen());
  console::Console con(out, keys, keys);
  Session session(con);
  Next last = course::run(session, Next{ScreenId::kMainMenu}, [](const Next&, const Next&) { return true; });
  if (last.id != ScreenId::kEnd || con.stopped()) {
    std::fputs("page_facts: the walk through the screens did not reach the closing screen\n", stderr);
    return 1;
  }
  for (char32_t u = 0x20; u < 0x7F; ++u) out.seen.insert(u);
  for (int b = 0xA1; b <= 0xDF; ++b) out.seen.insert(charset::decode_single(static_cast<unsigned char>(b)));

  std::printf("{\"wide\":");
  print_ranges(wide);
  std::string shown;
  for (const char32_t u : out.seen) {
    if (u == '"' || u == '\\') shown += '\\';
    charset::append_utf8(shown, u);
  }
  // The address holds no quote or backslash (CMakeLists.txt checks it).
  std::printf(",\"shown\":\"%s\",\"questions\":%d,\"pause\":%lld,\"homepage\":\"%s\"}\n", shown.c_str(), kQuestions,
              static_cast<long long>(terminal::kTypewriterPause.count()), KETTOCHI_HOMEPAGE);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
