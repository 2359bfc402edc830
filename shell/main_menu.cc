/*
 * Draws the framed main menu from records converted at start-up and maps one unechoed key to the
 * next screen. A wrong key rings and returns this same screen, so the whole menu is set up and
 * drawn again.
 */
#include "shell/main_menu.h"

#include "console/draw.h"
#include "screen/records.h"

namespace kettochi::shell {
namespace {

const auto kMenu = to_sjis(std::span(kMenuTexts));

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
      con.bell();
      return {ScreenId::kMainMenu};
  }
}

}  // namespace kettochi::shell
