/*
 * Draws the quiz menu, sets the score back to 0 and turns one key into the next screen. The block
 * is written whole and the two prompts are typed after it; the passages for readers are cut from
 * the same block, so the drawn and the read menu share one source.
 */
#include "quiz/quiz_menu.h"

#include <algorithm>

#include "console/draw.h"
#include "screen/reading.h"
#include "screen/records.h"

namespace kettochi::quiz {
namespace {

const std::string kBlock = console::charset::to_sjis(kQuizMenuBlock);
const auto kTyped = to_sjis(std::span(kQuizMenuTyped));

// The block's heading (its rule left out) and items, the last in words,
// then the typed prompt.
Said quiz_menu_said() {
  using Kind = Said::Kind;
  Said said;
  std::u8string_view block = kQuizMenuBlock;
  bool first = true;
  while (!block.empty()) {
    // Both min calls serve a last line without CR LF: find then gives npos, and end + 2 would pass
    // the end of the block.
    const std::size_t end = std::min(block.find(u8"\r\n"), block.size());
    const std::u8string_view drawn = block.substr(0, end);
    std::string line = drawn == kQuizMenuBackSaid.drawn ? tidy(kQuizMenuBackSaid.words) : tidy(drawn);
    block.remove_prefix(std::min(end + 2, block.size()));
    // Blank lines and the rule tidy to nothing. Skipping them before `first` changes makes the
    // title the heading, although the block opens with an empty line.
    if (line.empty()) continue;
    said.add(first ? Kind::kHeading : Kind::kText, std::move(line));
    first = false;
  }
  said.add(Kind::kPrompt, tidy(kQuizMenuTyped[0].text));
  said.add(Kind::kPrompt, kQuizMenuCareSaid);
  return said;
}
const Said kSaid = quiz_menu_said();

}  // namespace

Next quiz_menu(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  session.score_counter = 0;
  con.set_attributes(0);
  con.write_text(kBlock);
  con.new_line();
  type(con, kTyped);
  con.say(kSaid.passages());
  con.offer_keys(kQuizMenuKeys);
  switch (con.read_key_with_echo()) {
    case 'a':
      return {ScreenId::kQuestion, 1};
    case 'b':
      return {ScreenId::kEssay};
    case 'z':
      return {ScreenId::kMainMenu};
    default:
      con.bell();
      return {ScreenId::kQuizMenu};
  }
}

}  // namespace kettochi::quiz
