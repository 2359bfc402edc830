/*
 * Shows the essay and, as a separate screen, the prompt that leads to it or to the main menu. The
 * essay is joined into one string at start-up, so drawing it takes a single write.
 */
#include "reading/essay.h"

#include "console/draw.h"
#include "reading/prose.h"
#include "screen/records.h"

namespace kettochi::reading {
namespace {

std::string build_essay() {
  std::string text = console::charset::to_sjis(kEssayHeading);
  for (std::size_t i = 0; i < std::size(prose::kEssay); ++i) {
    // The line break goes between lines and not after the last, so the cursor stays on the last
    // line.
    if (i) text += "\r\n";
    text += console::charset::to_sjis(prose::kEssay[i]);
  }
  return text;
}

const std::string kEssay = build_essay();
const auto kPrompt = to_sjis(kEssayPrompt);
const auto kChoice = to_sjis(kRiskPrompt);

}  // namespace

const std::string& essay_text() { return kEssay; }

Next essay(Session& session) {
  console::Console& con = session.con;
  con.clear_screen();
  con.set_attributes(37);
  con.write_text(kEssay);
  display(con, kPrompt);
  con.offer_keys(kEssayKeys);
  if (con.read_key_with_echo() == 'z') return {ScreenId::kMainMenu};
  return {ScreenId::kEssay};
}

Next risk_prompt(Session& session) {
  console::Console& con = session.con;
  // Drawn without clearing, so what the screen already shows stays.
  display(con, kChoice);
  con.offer_keys(kRiskPromptKeys);
  switch (con.read_key()) {
    case 't':
      return {ScreenId::kEssay};
    case 'w':
      return {ScreenId::kMainMenu};
    default:
      con.bell();
      return {ScreenId::kRiskPrompt};
  }
}

}  // namespace kettochi::reading
