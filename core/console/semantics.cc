/*
 * Works out what a parsed control sequence does to the console's state. rendition_of builds its
 * result from the parameters alone, whatever rendition was in force, while Cursor::move changes
 * the cursor it is called on and keeps it on the screen.
 */
#include "console/semantics.h"

#include <algorithm>

namespace kettochi::console {

Rendition rendition_of(const Sequence& sgr) {
  Rendition r;
  // With no parameters the loop still runs once, with p as 0, so a bare SGR resets. A count above
  // kMaxParams would read past params; StreamParser does not pass such a sequence on.
  const std::size_t n = std::max<std::size_t>(sgr.count, 1);
  for (std::size_t i = 0; i < n; ++i) {
    const int p = i < sgr.count ? sgr.params[i] : 0;
    if (p == 0) {
      r = Rendition{};
    } else if (p == 1) {
      r.bold = true;
    } else if (p == 4) {
      r.underline = true;
    } else if (p == 5) {
      r.blink = true;
    } else if (p == 7) {
      r.reverse = true;
    } else if (p >= 30 && p <= 37) {
      r.fg = p - 30;
    } else if (p == 39) {
      r.fg = 7;
    } else if (p >= 40 && p <= 47) {
      r.bg = p - 40;
    } else if (p == 49) {
      r.bg = 0;
    }
  }
  return r;
}

bool Cursor::move(const Sequence& seq) {
  // Column 81 counts as 80 for a relative move, so two left from there gives 78.
  const int c = std::min(col, kColumns);
  switch (seq.final) {
    case 'H':
    case 'f':
      row = std::clamp(seq.param(0, 1), 1, kRows);
      col = std::clamp(seq.param(1, 1), 1, kColumns);
      return true;
    case 'A':
      row = std::max(1, row - seq.param(0, 1));
      col = c;
      return true;
    case 'B':
      row = std::min(kRows, row + seq.param(0, 1));
      col = c;
      return true;
    case 'C':
      col = std::min(kColumns, c + seq.param(0, 1));
      return true;
    case 'D':
      col = std::max(1, c - seq.param(0, 1));
      return true;
    default:
      return false;
  }
}

}  // namespace kettochi::console
