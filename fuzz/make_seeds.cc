// Writes the fuzzers' seed corpora: the program's real console streams, one
// screen each, with a few ways of splitting them into writes (for
// fuzz_translation, in each host encoding), and key scripts that walk every screen (for
// fuzz_program). Run it from the top of the source tree after a change to
// the screens:  build-fuzz/fuzz/make_seeds fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "course/program.h"
#include "testing/recording.h"
#include "testing/scripts.h"

namespace {

namespace fs = std::filesystem;
using kettochi::kQuestions;
using kettochi::Next;
using kettochi::ScreenId;

void save(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// One screen entered with `keys`, and everything it wrote.
std::string stream_of(Next screen, std::string_view keys, int score = 0) {
  kettochi::testing::Rig rig(keys);
  rig.session.score_counter = score;
  kettochi::course::enter(screen, rig.session);
  return rig.rec.stream;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path layer = root / "translation";
  const fs::path program = root / "program";
  fs::create_directories(layer);
  fs::create_directories(program);

  struct Screen {
    std::string name;
    Next next;
    const char* keys;
    int score;
  };
  const Screen screens[] = {
      {"main_menu", {ScreenId::kMainMenu}, "x", 0},
      {"preface", {ScreenId::kPreface}, "\r", 0},
      {"quiz_menu", {ScreenId::kQuizMenu}, "q", 0},
      {"question_1", {ScreenId::kQuestion, 1}, "5", 0},
      // The last question, every one before it known; the counter starts at
      // 0, and a known answer adds 2, one not known 1.
      {"question_" + std::to_string(kQuestions), {ScreenId::kQuestion, kQuestions}, "1", 2 * (kQuestions - 1)},
      {"next_question", {ScreenId::kNextQuestion, 7}, "\r", 0},
      {"report_low", {ScreenId::kReport}, "", kQuestions + 2},
      {"report_high", {ScreenId::kReport}, "", 2 * kQuestions},
      {"risk_prompt", {ScreenId::kRiskPrompt}, "t", 0},
      {"essay", {ScreenId::kEssay}, "z", 0},
      {"closing", {ScreenId::kClosing}, "", 0},
  };
  // The header: how the run goes (the count of write sizes in bits 0-2,
  // the host's encoding in bits 3-4, no bell, steady text, a terminal that
  // shows ambiguous characters wide), then the sizes; a size's top bit asks
  // for a repaint after that write.
  const std::string_view splits[] = {
      std::string_view("\x00", 1),  // one write, UTF-8
      "\x89\x02",                   // the typewriter's pairs, Shift-JIS, wide
      "\x13\x01\x07\x8D",           // odd sizes and a repaint now and then, EUC-JP
      "\xF0",                       // one write, EUC-JP, no bell, steady, wide
  };
  for (const Screen& s : screens) {
    const std::string bytes = stream_of(s.next, s.keys, s.score);
    for (std::size_t i = 0; i < std::size(splits); ++i)
      save(layer / (s.name + "_" + std::to_string(i)), std::string(splits[i]) + bytes);
  }

  struct Script {
    const char* name;
    std::string keys;
  };
  // Every question, four of them not known.
  std::string answers(static_cast<std::size_t>(kQuestions), '1');
  for (const std::size_t n : {1, 4, 8, 13}) answers[n] = '0';
  const std::string quiz = "2a" + kettochi::testing::with_waits(answers);
  const Script scripts[] = {
      {"end_at_once", "4"},
      {"preface_and_back", "1x\r4"},
      {"menus", "9\x1b" "3qz2xbz2z4"},
      {"quiz_then_menu", quiz + "w4"},
      {"quiz_then_essay", quiz + "xtz4"},
      {"quiz_twice", quiz + "w" + quiz + "tz4"},
      {"wrong_keys_in_the_quiz", "2a" "\x81" "1x\r0\x1b\r\n1\r\x03"},
      {"ctrl_c_in_the_preface", "1\x03"},
      {"keys_run_out", "2a1\r"},
  };
  for (const Script& s : scripts) save(program / s.name, s.keys);
  return 0;
}
