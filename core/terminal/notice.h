// The size notice: what a window too small for the screens shows in their
// place, in Japanese and in English, with the size the window has and the
// size the screens need, laid out for the window.
//
// Its lines are broken to the window's width, never cut inside a word: the
// English at its spaces, the Japanese between its characters (and at its
// spaces), no line beginning with a mark kept off a line's start
// (console/line_breaking.h), a number never broken. The whole notice where
// its lines fit the window's rows (the last row left for the cursor), else
// a shorter one of three sentences in each language, else as many lines of
// each language as the rows allow, the most needed first (the heading, what
// to do, the sizes); a sentence that the rows do not let go on ends at its
// last whole sentence or clause, else its last whole word. Both languages
// stay on a window of 6 rows.
#pragma once

#include <string>

#include "terminal/encoding.h"
#include "terminal/terminal.h"

namespace kettochi::terminal {

// The notice for a window of `has` in the host's encoding: its own
// rendition, the screen cleared, then its lines from the top-left corner,
// each ended by CR LF. `going_on`: the screens have begun (the notice says
// the program goes on, not starts). Nothing allocated beyond `out`.
void append_notice(Encoding host, WindowSize has, bool going_on, std::string& out);

}  // namespace kettochi::terminal
