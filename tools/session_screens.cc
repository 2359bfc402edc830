// session_screens: the program natively, typed at in steps, as the web
// page's tests need it. Each argument is one step: its bytes are typed at
// once, in UTF-8, through the portable terminal, as a page's terminal sends
// them; when the program then waits for a key with nothing typed left, the
// screen as the console shows it (the tests' console model) is taken. The
// last screen is taken when the program ends or when the steps run out.
//
//   session_screens STEP...            the screens, as JSON, on standard output
//   session_screens --stream STEP...   the bytes the terminal hands its host
//
// A screen is {"row": [...25 rows...], "bells": n, "ended": bool, "offered":
// [...]}; a row is 80 cells, each [text, width, fg, bg, attributes], where
// width is 2 for a wide character, 0 for the right half it covers; fg and bg
// are 0 to 7; the attributes are "b" bold, "u" underline, "k" blink, "r"
// reverse. "offered" lists the keys the screen offered for the read it waits
// in, each [key code, label], and is empty once the program has ended;
// "said" what the screen says for readers, each passage [kind, text] (the
// kind a letter, as console::Passage::Kind has it); "refused" what was said
// of the last key the step's reads refused (a key its screen did not offer),
// in the same form, or nothing.
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "course/program.h"
#include "terminal/terminal.h"
#include "testing/recording.h"
#include "testing/screen_model.h"

namespace {

using namespace kettochi;

using Said = std::vector<std::pair<char, std::string>>;

// The console's bytes to the model and through the terminal to its host.
class Tee final : public console::Output {
 public:
  Tee(testing::ConsoleScreen& screen, terminal::Terminal& terminal) : screen_(screen), terminal_(terminal) {}
  bool write(std::string_view bytes) override {
    screen_.feed(bytes);
    return terminal_.write(bytes);
  }

 private:
  testing::ConsoleScreen& screen_;
  terminal::Terminal& terminal_;
};

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
      out += buf;
      continue;
    }
    out += c;
  }
  out += '"';
}

void append_passages(std::string& out, const Said& said) {
  out += "[";
  for (std::size_t i = 0; i < said.size(); ++i) {
    out += i ? ",[" : "[";
    append_json_string(out, std::string(1, said[i].first));
    out += ",";
    append_json_string(out, said[i].second);
    out += "]";
  }
  out += "]";
}

std::string screen_json(const testing::ConsoleScreen& screen, bool ended, std::span<const console::Offer> offered,
                        const Said& said, const Said& refused) {
  std::string out = "{\"row\":[";
  for (int r = 1; r <= console::kRows; ++r) {
    out += r > 1 ? ",[" : "[";
    for (int c = 1; c <= console::kColumns; ++c) {
      const testing::Cell& cell = screen.at(r, c);
      const bool wide = !cell.continuation() && c < console::kColumns && screen.at(r, c + 1).continuation();
      const auto& rd = cell.rendition;
      std::string attributes;
      if (rd.bold) attributes += 'b';
      if (rd.underline) attributes += 'u';
      if (rd.blink) attributes += 'k';
      if (rd.reverse) attributes += 'r';
      out += c > 1 ? ",[" : "[";
      append_json_string(out, cell.text);
      out += "," + std::to_string(cell.continuation() ? 0 : wide ? 2 : 1) + "," + std::to_string(rd.fg) + "," +
             std::to_string(rd.bg) + ",";
      append_json_string(out, attributes);
      out += "]";
    }
    out += "]";
  }
  out += "],\"bells\":" + std::to_string(screen.bells) + ",\"ended\":" + (ended ? "true" : "false") + ",\"offered\":[";
  for (std::size_t i = 0; i < offered.size() && !ended; ++i) {
    out += (i ? ",[" : "[") + std::to_string(offered[i].key) + ",";
    append_json_string(out, {reinterpret_cast<const char*>(offered[i].label.data()), offered[i].label.size()});
    out += "]";
  }
  out += "],\"said\":";
  append_passages(out, said);
  out += ",\"refused\":";
  append_passages(out, refused);
  return out + "}";
}

class Steps final : public console::Keys, public console::Pause, public console::Readers {
 public:
  Steps(std::vector<std::string_view> steps, terminal::Terminal& terminal, const testing::ConsoleScreen& screen)
      : steps_(std::move(steps)), terminal_(terminal), screen_(screen) {}

  std::optional<std::uint8_t> read() override {
    while (true) {
      if (terminal_.interrupted()) return std::nullopt;
      if (const auto key = terminal_.take_key()) return key;
      // A wait, where the page's host hands the page what it gathered.
      terminal_.flush();
      if (terminal_.awaiting_more()) {
        // The step ended: the person typed nothing more.
        terminal_.typing_paused();
        continue;
      }
      if (next_ > 0) screens.push_back(screen_json(screen_, false, offered_, said(), std::exchange(refused_, {})));
      if (next_ == steps_.size()) {
        ran_out = true;
        return std::nullopt;
      }
      terminal_.typed(steps_[next_++]);
    }
  }
  void offer(std::span<const console::Offer> keys) override { offered_.assign(keys.begin(), keys.end()); }
  bool pause() override { return terminal_.flush(); }
  void say(std::span<const console::Passage> passages, bool more) override {
    auto& into = more ? added_ : whole_;
    into.clear();
    if (!more) added_.clear();
    for (const console::Passage& p : passages) into.emplace_back(static_cast<char>(p.kind), std::string(p.text));
  }
  void refused(std::span<const console::Passage> said) override {
    refused_.clear();
    for (const console::Passage& p : said) refused_.emplace_back(static_cast<char>(p.kind), std::string(p.text));
  }
  // The whole screen's passages, then what was added to it.
  [[nodiscard]] Said said() const {
    Said out = whole_;
    out.insert(out.end(), added_.begin(), added_.end());
    return out;
  }

  [[nodiscard]] Said refused_since() const { return refused_; }

  std::vector<std::string> screens;
  bool ran_out = false;

 private:
  std::vector<std::string_view> steps_;
  std::size_t next_ = 0;
  std::vector<console::Offer> offered_;
  Said whole_, added_;
  Said refused_;  // since the last screen taken
  terminal::Terminal& terminal_;
  const testing::ConsoleScreen& screen_;
};

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool stream = argc > 1 && std::strcmp(argv[1], "--stream") == 0;
  if (stream) ++first;
  std::vector<std::string_view> steps(argv + first, argv + argc);
  if (steps.empty()) {
    std::fputs("usage: session_screens [--stream] STEP...\n", stderr);
    return 2;
  }
  testing::HostRecorder host;
  // Gathered between waits, as the page's host sends it.
  terminal::Terminal terminal(terminal::Encoding::kUtf8, host, {},
                              terminal::HostKind::kStream, terminal::Sending::kGathered);
  testing::ConsoleScreen screen;
  Tee out(screen, terminal);
  Steps keys(steps, terminal, screen);
  console::Console con(out, keys, keys, keys);
  Session session(con);
  course::run(session);
  terminal.finish();
  if (stream) {
    std::fwrite(host.stream.data(), 1, host.stream.size(), stdout);
  } else {
    // The program ended by itself (its closing screen, Ctrl-C): the last
    // step's screen is where it stopped.
    if (!keys.ran_out) keys.screens.push_back(screen_json(screen, true, {}, keys.said(), keys.refused_since()));
    std::string out_json = "[";
    for (std::size_t i = 0; i < keys.screens.size(); ++i) out_json += (i ? "," : "") + keys.screens[i];
    std::fputs((out_json + "]\n").c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
