/*
 * Types the preface into its frame and waits for one key: Return leads back to the menu, and any
 * other runs the whole screen again, typing included.
 */
#include "course/preface.h"

#include "console/draw.h"
#include "screen/reading.h"
#include "screen/records.h"

namespace kettochi::course {
namespace {

const auto kTyped = to_sjis(std::span(kPrefaceTyped));
const auto kPrompt = to_sjis(kPrefacePrompt);

// The heading, the essay's four paragraphs, the prompt.
Said preface_said() {
  using Kind = Said::Kind;
  Said said;
  said.add(Kind::kHeading, tidy(kPrefaceTyped[0].text));
  // Skips the heading, added above, leaving the sixteen essay rows.
  said.add_paragraphs(Kind::kText, std::span(kPrefaceTyped).subspan(1));
  said.add(Kind::kPrompt, kPrefacePromptSaid);
  return said;
}
const Said kSaid = preface_said();

}  // namespace

Next preface(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  // Comes before the typing, because the heading goes over the frame's top edge at row 1.
  console::box_frame(con, 36, {1, 1}, 23, 39);
  con.bell();
  type(con, kTyped);
  display(con, kPrompt);
  con.say(kSaid.passages());
  con.offer_keys(kPrefaceKeys);
  if (con.read_key_with_echo() == console::kReturn) return {ScreenId::kMainMenu};
  return {ScreenId::kPreface};
}

}  // namespace kettochi::course
