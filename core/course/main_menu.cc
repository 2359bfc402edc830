/*
 * Draws the framed menu, gives readers its words, then turns one key into the next screen for the
 * loop in run().
 */
#include "course/main_menu.h"

#include "console/draw.h"
#include "screen/reading.h"
#include "screen/records.h"

namespace kettochi::course {
namespace {

const auto kMenu = to_sjis(std::span(kMenuTexts));

// The title as its word, the four items, the prompt.
Said menu_said() {
  using Kind = Said::Kind;
  Said said;
  said.add(Kind::kHeading, tidy(kMenuTexts[0].text));
  // Of the six texts, i runs from 1 to 4: the last is the prompt, added below in its spoken
  // wording.
  for (std::size_t i = 1; i + 1 < std::size(kMenuTexts); ++i) said.add(Kind::kText, tidy(kMenuTexts[i].text));
  said.add(Kind::kPrompt, kMenuPromptSaid);
  return said;
}
const Said kSaid = menu_said();

}  // namespace

Next main_menu(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  con.hide_function_keys();
  con.clear_screen();
  con.set_attributes(0);
  con.clear_screen();
  console::box_frame(con, 36, {1, 1}, 23, 39);
  display(con, kMenu);
  con.say(kSaid.passages());
  con.offer_keys(kMenuKeys);
  switch (con.read_key()) {
    case '1':
      return {ScreenId::kPreface};
    case '2':
      return {ScreenId::kQuizMenu};
    case '3':
      return {ScreenId::kEssay};
    case '4':
      return {ScreenId::kClosing};
    default:
      // Another key, say x, rings the bell and returns this same screen, so the loop draws it
      // again.
      con.bell();
      return {ScreenId::kMainMenu};
  }
}

}  // namespace kettochi::course
