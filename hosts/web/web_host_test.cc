#include "web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "assessment/report.h"
#include "course/program.h"
#include "testing/recording.h"
#include "testing/scripts.h"

namespace kettochi::web {
namespace {

// A page whose person types from a script: each entry's bytes arrive once
// the page has been called (waits and sleeps together) `after_calls` times.
// A wait without a time limit lets the next entry arrive at once; when the
// script is done, the page is gone.
class ScriptedPage final : public Page {
 public:
  struct Typed {
    int after_calls;
    std::string bytes;
  };
  explicit ScriptedPage(std::vector<Typed> script, std::string recorded = {})
      : script_(script.begin(), script.end()), recorded_(std::move(recorded)) {}

  int wait_typed(char* bytes, int room, int milliseconds) override {
    ++calls;
    // What was drawn by the first wait for the person (not a look at what
    // was typed) after the recorded keys ran out.
    if (ran_out_ && !live_from && milliseconds != 0) live_from = written ? written() : 0;
    arrive();
    if (available_.empty()) {
      if (milliseconds != 0) waits.push_back(milliseconds);
      if (milliseconds < 0) events.push_back("wait");
      if (milliseconds > 0) {
        clock_ += std::chrono::milliseconds(milliseconds);  // the wait ran its time out
        return 0;
      }
      if (milliseconds == 0) return 0;
      if (script_.empty()) return -1;
      available_ = script_.front().bytes;
      script_.pop_front();
    }
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(room), available_.size());
    std::memcpy(bytes, available_.data(), n);
    available_.erase(0, n);
    return static_cast<int>(n);
  }
  void sleep(int milliseconds) override {
    ++calls;
    arrive();
    slept.push_back(milliseconds);
    clock_ += std::chrono::milliseconds(milliseconds);
  }
  // Only the pauses and the timed waits that ran out take the page's time.
  std::chrono::steady_clock::time_point now() override { return clock_; }
  // Each offer as "key:label key:label", decoded here on its own terms.
  void offer(std::string_view keys) override {
    std::string decoded;
    while (!keys.empty()) {
      const auto end = keys.find('\0', 1);
      if (end == std::string_view::npos) {
        events.push_back("offer without its last NUL");
        return;
      }
      decoded += (decoded.empty() ? "" : " ") + std::string(1, keys[0]) + ":" + std::string(keys.substr(1, end - 1));
      keys.remove_prefix(end + 1);
    }
    events.push_back(decoded);
  }

  void say(std::string_view passages) override { said.emplace_back(passages); }
  void refused(std::string_view passages) override { refusals.emplace_back(taken.back(), passages); }
  void took(int key) override { taken.push_back(key); }
  int recorded() override {
    if (next_recorded_ == recorded_.size()) {
      ran_out_ = true;
      return -1;
    }
    return static_cast<unsigned char>(recorded_[next_recorded_++]);
  }

  std::vector<std::string> said;  // each time, the screen's whole passages
  std::vector<int> taken;
  std::vector<std::pair<int, std::string>> refusals;  // each key refused, with what was said of it
  std::function<std::size_t()> written;  // how much the host's output holds
  std::size_t live_from = 0;             // how much it held at its first wait once the recorded keys ran out
  int calls = 0;
  std::vector<int> waits;   // the time limit of each wait that found nothing typed
  std::vector<int> slept;
  std::vector<std::string> events;  // "wait" for a wait for a key with nothing typed, and each offer

 private:
  void arrive() {
    while (!script_.empty() && script_.front().after_calls <= calls) {
      available_ += script_.front().bytes;
      script_.pop_front();
    }
  }
  std::deque<Typed> script_;
  std::string available_;
  std::chrono::steady_clock::time_point clock_{};
  std::string recorded_;
  std::size_t next_recorded_ = 0;
  bool ran_out_ = false;
};

struct Outcome {
  std::vector<ScreenId> screens;
  bool stopped;
};

Outcome run_program(ScriptedPage& page, testing::HostRecorder& out) {
  WebHost host(page, out);
  console::Console con(host.output(), host, host, host);
  Session session(con);
  Outcome r;
  course::run(session, Next{ScreenId::kMainMenu}, [&](const Next& ran, const Next&) {
    r.screens.push_back(ran.id);
    return true;
  });
  host.output().finish();
  r.stopped = con.stopped();
  return r;
}

using S = ScreenId;

TEST(WebHost, KeysArriveAsThePageSendsThem) {
  const std::string many_wrong(300, 'x');
  struct Case {
    const char* name;
    std::vector<ScriptedPage::Typed> script;
    std::vector<ScreenId> screens;
    bool stopped;
  } cases[] = {
      {"the closing screen ends the program", {{0, "4"}}, {S::kMainMenu, S::kClosing}, false},
      {"Return typed while the preface is typed out is read after it",
       {{0, "1"}, {40, "\r"}, {41, "4"}},
       {S::kMainMenu, S::kPreface, S::kMainMenu, S::kClosing},
       false},
      {"more keys than one wait takes: each is read",
       {{0, many_wrong + "4"}},
       [] {
         std::vector<ScreenId> s(301, S::kMainMenu);
         s.push_back(S::kClosing);
         return s;
       }(),
       false},
      {"a character typed in UTF-8 that is no key gives none", {{0, "あ"}, {1, "4"}},
       {S::kMainMenu, S::kClosing}, false},
      {"a full-width digit typed in UTF-8 is its digit", {{0, "１"}, {1, "\r"}, {2, "4"}},
       {S::kMainMenu, S::kPreface, S::kMainMenu, S::kClosing}, false},
      {"the page gone while the menu waits", {}, {S::kMainMenu}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPage page(c.script);
    testing::HostRecorder out;
    const Outcome r = run_program(page, out);
    EXPECT_EQ(r.screens, c.screens);
    EXPECT_EQ(r.stopped, c.stopped);
    // Every pause is the typewriter's; a wait that found nothing had no time limit.
    EXPECT_TRUE(std::all_of(page.slept.begin(), page.slept.end(), [](int ms) { return ms == terminal::kTypewriterPause.count(); }));
    EXPECT_TRUE(std::all_of(page.waits.begin(), page.waits.end(), [](int ms) { return ms == -1; }));
  }
}

// A key that may begin a longer one (Esc) waits the terminal's typing wait
// for the rest: what came within it is read with it (a cursor key, no key
// of the screens), and once it has passed the Esc stands alone (no key
// either) and the next key is its own, not swallowed as Alt with it.
TEST(WebHost, TheTypingWaitTellsALoneEscFromTheStartOfAKey) {
  constexpr int kNever = 1 << 30;  // at the first wait without a time limit
  const int typing_wait = terminal::Terminal::kTypingWaitMilliseconds;
  struct Case {
    const char* name;
    std::vector<ScriptedPage::Typed> script;
    std::vector<int> taken;
    std::vector<int> waits;
  } cases[] = {
      {"a lone Esc, then a key after the wait", {{0, "\x1b"}, {kNever, "4"}}, {'4'}, {typing_wait, -1}},
      {"the rest of a cursor key within the wait", {{0, "\x1b"}, {2, "[A"}, {kNever, "4"}}, {'4'}, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPage page(c.script);
    testing::HostRecorder out;
    const Outcome r = run_program(page, out);
    EXPECT_EQ(page.taken, c.taken);
    EXPECT_EQ(page.waits, c.waits);
    EXPECT_EQ(r.screens.back(), S::kClosing);
    EXPECT_FALSE(r.stopped);
  }
}

// The page learns each screen's keys, labels and all, before the program
// reads one: typed as the person goes, the program waits after each offer;
// typed ahead, it reads without waiting, yet each read is offered.
TEST(WebHost, ThePageLearnsTheKeysOfEachReadBeforeIt) {
  const std::vector<std::string> offers = {
      "1:まえがき 2:ひとくち質問とひとこと解説 3:糖尿病の知識 4:終了",
      "1:まえがき 2:ひとくち質問とひとこと解説 3:糖尿病の知識 4:終了",
      "a:ひとくち質問／ひとこと解答のスタート b:危険因子の知識 z:メニューへ戻る",
      "1:知っている 0:知らない",
      "\r:次へ",
      "1:知っている 0:知らない",
  };
  const std::vector<std::string> keys = {"x", "2", "a", "1", "\r"};
  constexpr int kNever = 1 << 30;
  std::vector<ScriptedPage::Typed> one_by_one, ahead;
  for (const auto& k : keys) one_by_one.push_back({kNever, k});
  for (const auto& k : keys) ahead.push_back({0, k});
  std::vector<std::string> waited;
  for (const auto& o : offers) {
    waited.push_back(o);
    waited.push_back("wait");
  }
  struct Case {
    const char* name;
    std::vector<ScriptedPage::Typed> script;
    std::vector<std::string> events;
  } cases[] = {
      {"typed as the person goes", one_by_one, waited},
      {"typed ahead", ahead, [&] {
         auto e = offers;
         e.push_back("wait");
         return e;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPage page(c.script);
    testing::HostRecorder out;
    run_program(page, out);
    EXPECT_EQ(page.events, c.events);
  }
}

TEST(WebHost, CtrlCDuringThePrefaceEndsItAtThePause) {
  ScriptedPage page({{0, "1"}, {40, "\x03"}, {41, "4"}});
  testing::HostRecorder out;
  const Outcome r = run_program(page, out);
  EXPECT_EQ(r.screens, (std::vector<ScreenId>{S::kMainMenu, S::kPreface}));
  EXPECT_TRUE(r.stopped);
  // Ctrl-C arrived at the 40th call, a pause: no pause after it.
  EXPECT_LE(page.calls, 41);
  EXPECT_LT(page.slept.size(), 40u);
  // The host's terminal had its own rendition back.
  EXPECT_TRUE(out.stream.ends_with(terminal::Translation::kHostReset));
}

// What the page is given for readers: each screen's passages whole; under
// the report, its prompt added once however often it is drawn again.
TEST(WebHost, ThePageIsGivenEachScreensPassagesWhole) {
  ScriptedPage page({{0, "2a" + testing::answers(kQuestions) + "xx"}});
  testing::HostRecorder out;
  run_program(page, out);
  ASSERT_GE(page.said.size(), 4u);
  const auto passages = [](std::string_view said) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < said.size();) {
      const std::size_t end = said.find('\0', at);
      if (end == std::string_view::npos) return std::vector<std::string>{"no NUL at the end"};
      out.emplace_back(said.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  const auto menu = passages(page.said[0]);
  // (The menu's words: testing/golden/menu.txt.)
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu.front(), "h血糖値管理の知識");
  EXPECT_EQ(menu.back().front(), 'p');
  // The report, then its prompt: said with it, and again with it after each
  // wrong key, never twice.
  const std::size_t n = page.said.size();
  const auto report = passages(page.said[n - 4]);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.front(), "hあなたの糖尿病の知識は？");
  EXPECT_EQ(report.back().front(), 'v');
  auto with_prompt = report;
  with_prompt.push_back("p" + std::string(reinterpret_cast<const char*>(assessment::kRiskPromptSaid.words.data()),
                                           assessment::kRiskPromptSaid.words.size()));
  for (std::size_t i = n - 3; i < n; ++i) EXPECT_EQ(passages(page.said[i]), with_prompt);
}

// Keys recorded from an earlier run: read one per read, with no pause and no
// wait, each handed back as taken, the bytes those of an unbroken run; then
// the keys typed from then on read as ever. The interrupt key is handed back
// as -1.
TEST(WebHost, RecordedKeysLeadToTheSameScreenAtOnce) {
  std::string answers = "1";
  for (int n = 2; n <= 4; ++n) answers += "\r1";
  const std::string keys = "1\r2a" + answers + "\r";  // at question 5

  ScriptedPage unbroken({{0, keys}});
  testing::HostRecorder unbroken_out;
  run_program(unbroken, unbroken_out);
  EXPECT_EQ(unbroken.taken, std::vector<int>(keys.begin(), keys.end()));
  EXPECT_GT(unbroken.slept.size(), 400u);

  // The live answer comes at the first wait for the person, after a look at
  // what was typed; Ctrl-C during the pause after its echo.
  ScriptedPage replayed({{2, "0"}, {3, "\x03"}}, keys);
  testing::HostRecorder out;
  replayed.written = [&] { return out.stream.size(); };
  const Outcome r = run_program(replayed, out);
  EXPECT_EQ(r.screens.back(), S::kNextQuestion);
  EXPECT_TRUE(replayed.slept.empty()) << "no pause while the recorded keys last";
  EXPECT_EQ(replayed.events.front(), "1:まえがき 2:ひとくち質問とひとこと解説 3:糖尿病の知識 4:終了");
  std::vector<int> taken(keys.begin(), keys.end());
  taken.insert(taken.end(), {'0', -1});
  EXPECT_EQ(replayed.taken, taken);
  // When the recorded keys ran out, question 5 was written as in the
  // unbroken run, byte for byte; then came the live answer's echo.
  const std::string& whole = unbroken_out.stream;
  const std::string upto = whole.substr(0, whole.size() - std::string(terminal::Translation::kHostReset).size());
  EXPECT_EQ(out.stream.substr(0, replayed.live_from), upto);
  EXPECT_EQ(replayed.said.at(replayed.said.size() - 2), unbroken.said.back()) << "said as in the unbroken run";
}

// A key its screen did not offer is said to the page when it is read, each
// time; never one kept from an earlier run, as the page goes through them.
TEST(WebHost, ThePageIsToldOfEachRefusedKeyButNoneKept) {
  const std::string said = std::string(1, static_cast<char>(console::kRefusal.kind)) + std::string(console::kRefusal.text) + '\0';
  ScriptedPage page({{0, "x2"}, {1, "qqa"}, {2, "4"}}, "x1\r");
  testing::HostRecorder out;
  run_program(page, out);
  EXPECT_EQ(page.refusals, (std::vector<std::pair<int, std::string>>{{'x', said}, {'q', said}, {'q', said}, {'4', said}}))
      << "the menu's x, kept, is not said; the question 1's 4 is";
}

}  // namespace
}  // namespace kettochi::web
