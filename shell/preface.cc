/*
 * Types the preface inside a frame and waits for Return, which leads to the main menu. Another key
 * returns this same screen, so the bell rings and the text is typed again.
 */
#include "shell/preface.h"

#include "console/draw.h"
#include "screen/records.h"

namespace kettochi::shell {
namespace {

const auto kTyped = to_sjis(std::span(kPrefaceTyped));
const auto kPrompt = to_sjis(kPrefacePrompt);

}  // namespace

Next preface(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  console::box_frame(con, 36, {1, 1}, 23, 39);
  con.bell();
  type(con, kTyped);
  display(con, kPrompt);
  con.offer_keys(kPrefaceKeys);
  if (con.read_key_with_echo() == console::kReturn) return {ScreenId::kMainMenu};
  return {ScreenId::kPreface};
}

}  // namespace kettochi::shell
