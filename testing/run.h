// Running screens in tests.
#pragma once

#include <string>
#include <vector>

#include "course/program.h"
#include "testing/recording.h"
#include "testing/screen_model.h"

namespace kettochi::testing {

// The screens entered, in order, from `first` until the program ends.
inline std::vector<Next> run_from(Rig& rig, Next first, std::size_t limit = 100000) {
  std::vector<Next> seen;
  course::run(rig.session, first, [&](const Next& ran, const Next&) {
    seen.push_back(ran);
    return seen.size() < limit;
  });
  return seen;
}

inline ConsoleScreen screen_of(std::string_view stream) { return ConsoleScreen(stream); }

}  // namespace kettochi::testing
