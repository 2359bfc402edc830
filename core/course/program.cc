/*
 * Maps a screen's id to the function that runs it and passes back the screen that function chose,
 * so run can step from one to the next.
 */
#include "course/program.h"

#include "assessment/report.h"
#include "quiz/question.h"
#include "quiz/quiz_menu.h"
#include "reading/essay.h"
#include "course/closing.h"
#include "course/main_menu.h"
#include "course/preface.h"

namespace kettochi::course {

Next enter(const Next& screen, Session& session) {
  switch (screen.id) {
    case ScreenId::kMainMenu:
      return main_menu(session);
    case ScreenId::kPreface:
      return preface(session);
    case ScreenId::kClosing:
      return closing(session);
    case ScreenId::kQuizMenu:
      return quiz::quiz_menu(session);
    case ScreenId::kQuestion:
      return quiz::ask_question(session, screen.question);
    case ScreenId::kNextQuestion:
      return quiz::next_question_wait(session, screen.question);
    case ScreenId::kReport:
      return assessment::score_report(session);
    case ScreenId::kRiskPrompt:
      return assessment::risk_prompt(session);
    case ScreenId::kEssay:
      return reading::essay(session);
    // run tests for kEnd before it calls enter, so only a direct call gets here. With no default
    // label, compilers that check enum switches can report a ScreenId without a case.
    case ScreenId::kEnd:
      break;
  }
  return {ScreenId::kEnd};
}

}  // namespace kettochi::course
