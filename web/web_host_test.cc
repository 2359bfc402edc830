#include "web/web_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "shell/program.h"
#include "testing/recording.h"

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
  explicit ScriptedPage(std::vector<Typed> script) : script_(script.begin(), script.end()) {}

  int wait_typed(char* bytes, int room, int milliseconds) override {
    ++calls;
    arrive();
    if (available_.empty()) {
      if (milliseconds != 0) waits.push_back(milliseconds);
      if (milliseconds < 0) events.push_back("wait");
      if (milliseconds > 0) return 0;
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
  // Only the pauses take the page's time.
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
};

struct Outcome {
  std::vector<ScreenId> screens;
  bool stopped;
};

Outcome run_program(ScriptedPage& page, testing::HostRecorder& out) {
  WebHost host(page, out);
  console::Console con(host.output(), host, host);
  Session session(con);
  Outcome r;
  shell::run(session, Next{ScreenId::kMainMenu}, [&](const Next& ran, const Next&) {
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
    // Every pause is the typewriter's 10 ms; a wait that found nothing had no time limit.
    EXPECT_TRUE(std::all_of(page.slept.begin(), page.slept.end(), [](int ms) { return ms == kPauseMilliseconds; }));
    EXPECT_TRUE(std::all_of(page.waits.begin(), page.waits.end(), [](int ms) { return ms == -1; }));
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

}  // namespace
}  // namespace kettochi::web
