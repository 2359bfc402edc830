/*
 * Draws the closing frame, types the note into it, adds the face and says the note for readers,
 * then ends the program without waiting for a key.
 */
#include "course/closing.h"

#include "console/draw.h"
#include "screen/reading.h"
#include "screen/records.h"

namespace kettochi::course {
namespace {

const auto kTyped = to_sjis(std::span(kClosingTyped));

// The note as one running text; the face is decoration.
const Said kSaid{Said::Kind::kText, joined(prose::kClosingNote)};

}  // namespace

Next closing(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  con.bell();
  console::box_frame(con, 0, {5, 5}, 12, 28);
  con.show_function_keys();
  type(con, kTyped);
  con.set_attributes({5, 33});
  con.write_text(kFace);
  for (int i = 0; i < 3; ++i) con.new_line();
  con.set_attributes(0);
  con.say(kSaid.passages());
  // kEnd makes the loop in run stop after this screen.
  return {ScreenId::kEnd};
}

}  // namespace kettochi::course
