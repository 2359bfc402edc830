/*
 * Builds the essay screen's bytes and its passages once, then writes them on each call. Only z
 * leaves, for the main menu; any other key returns the same screen, which is drawn again without a
 * bell.
 */
#include "reading/essay.h"

#include "console/draw.h"
#include "reading/prose.h"
#include "screen/reading.h"
#include "screen/records.h"

namespace kettochi::reading {
namespace {

std::string build_essay() {
  std::string text = console::charset::to_sjis(kEssayHeading);
  for (std::size_t i = 0; i < std::size(prose::kEssay); ++i) {
    // The break goes before each line but the first, since the heading already ends in CR LF.
    // Nothing follows the last line, so the cursor stays at its end.
    if (i) text += "\r\n";
    text += console::charset::to_sjis(prose::kEssay[i]);
  }
  return text;
}

const std::string kEssay = build_essay();
const auto kPrompt = to_sjis(kEssayPrompt);

// The heading (its rule left out), the essay as one running text, the prompt.
Said essay_said() {
  using Kind = Said::Kind;
  Said said;
  said.add(Kind::kHeading, tidy(kEssayHeading));
  said.add(Kind::kText, joined(prose::kEssay));
  said.add(Kind::kPrompt, kEssayPromptSaid);
  return said;
}
const Said kSaid = essay_said();

}  // namespace

const std::string& essay_text() { return kEssay; }

Next essay(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  con.set_attributes(37);
  con.write_text(kEssay);
  display(con, kPrompt);
  con.say(kSaid.passages());
  con.offer_keys(kEssayKeys);
  if (con.read_key_with_echo() == 'z') return {ScreenId::kMainMenu};
  return {ScreenId::kEssay};
}

}  // namespace kettochi::reading
