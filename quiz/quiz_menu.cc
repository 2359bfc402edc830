/*
 * Draws the quiz menu as one block of text followed by typed lines, then turns one key into the
 * next screen.
 */
#include "quiz/quiz_menu.h"

#include "console/draw.h"
#include "screen/records.h"

namespace kettochi::quiz {
namespace {

const std::string kBlock = console::charset::to_sjis(kQuizMenuBlock);
const auto kTyped = to_sjis(std::span(kQuizMenuTyped));

}  // namespace

Next quiz_menu(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  // Each visit starts a new score, before any question can add to it. A wrong key comes through
  // here again too.
  session.score_counter = 0;
  con.set_attributes(0);
  con.write_text(kBlock);
  con.new_line();
  type(con, kTyped);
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
