// Running screens in tests.
#pragma once

#include <string>
#include <vector>

#include "shell/program.h"
#include "testing/recording.h"
#include "testing/screen_model.h"

namespace kettochi::testing {

// The screens entered, in order, from `first` until the program ends.
inline std::vector<Next> run_from(Rig& rig, Next first, std::size_t limit = 100000) {
  std::vector<Next> seen;
  for (Next next = first; next.id != ScreenId::kEnd && !rig.con.stopped() && seen.size() < limit;) {
    seen.push_back(next);
    next = shell::enter(next, rig.session);
  }
  return seen;
}

inline ConsoleScreen screen_of(const std::string& stream) {
  ConsoleScreen s;
  s.feed(stream);
  return s;
}

}  // namespace kettochi::testing
