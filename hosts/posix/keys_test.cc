// No stray key answers a question: what the menu takes for a key, typed on
// a terminal in each encoding and passed through.

#include <gtest/gtest.h>

#include <string>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// Keys typed at the menu, perhaps more a moment later, then Ctrl-C: the
// menus drawn and the bells rung tell what the keys were taken for. A key the menu does not know rings the bell
// and draws the menu again; keys that terminals send as escape sequences,
// a lone Esc, a paste and wide characters other than letters and digits
// are no key at all; a full-width digit or letter is its ASCII key. The
// console's own bytes pass every typed byte through as a key.
TEST(Keys, WhatTheMenuTakesForAKey) {
  struct Case {
    const char* name;
    Way way;
    std::string keys;
    std::size_t menus;   // drawings of the menu, each after the first with a bell
    std::string then{};  // typed a moment after `keys`: longer than the typing wait, shorter than a paste's
    int moment = 200;    // that moment, in milliseconds
  };
  const Case cases[] = {
      {"a wrong key", kUtf8Way, "x", 2},
      {"F5", kUtf8Way, "\x1b[15~", 1},
      {"F6", kUtf8Way, "\x1b[17~", 1},
      {"F9, F10, F12", kUtf8Way, "\x1b[20~\x1b[21~\x1b[24~", 1},
      {"F1 to F4 as SS3", kUtf8Way, "\x1bOP\x1bOQ\x1bOR\x1bOS", 1},
      {"F1 on the Linux console", kUtf8Way, "\x1b[[A", 1},
      {"Shift-F11 on rxvt", kUtf8Way, "\x1b[23$", 1},
      {"Shift-Up", kUtf8Way, "\x1b[1;2A", 1},
      {"Ctrl-Right", kUtf8Way, "\x1b[1;5C", 1},
      {"Insert, Delete", kUtf8Way, "\x1b[2~\x1b[3~", 1},
      {"Alt-1", kUtf8Way, "\x1b" "1", 1},
      {"Alt-あ", kUtf8Way, "\x1bあ", 1},
      {"Alt-Up", kUtf8Way, "\x1b\x1b[A", 1},
      {"a mouse click, SGR", kUtf8Way, "\x1b[<0;10;5M\x1b[<0;10;5m", 1},
      {"a mouse click, X10", kUtf8Way, "\x1b[M !!\x1b[M#!!", 1},
      {"focus in and out", kUtf8Way, "\x1b[I\x1b[O", 1},
      {"a paste", kUtf8Way, "\x1b[200~1234\r\x1b[201~", 1},
      {"a lone Esc, and a key a moment later", kUtf8Way, "\x1b", 2, "x"},
      // A paste's markers in two parts, a moment apart: still a paste, and
      // the keys after it count; a paste whose end never comes gives the
      // keys back after 2 s.
      {"a paste's start marker split", kUtf8Way, "\x1b[20", 1, "0~1234\r\x1b[201~"},
      {"a paste's start marker split after Esc", kUtf8Way, "\x1b", 1, "[200~1234\r\x1b[201~"},
      {"a paste's end marker split, then a key", kUtf8Way, "\x1b[200~1234\x1b[20", 2, "1~x"},
      {"a paste whose end never comes, then a key", kUtf8Way, "\x1b[200~1234", 2, "x", 2600},
      // Enter sent as CR LF is one Return (a wrong key here); a lone LF is
      // a key as ever.
      {"Return as CR LF", kUtf8Way, "\r\n", 2},
      {"Return as CR LF twice", kUtf8Way, "\r\n", 3, "\r\n"},
      {"a lone LF", kUtf8Way, "\n", 2},
      // The numeric keypad in application mode: its digits and Enter.
      {"keypad 5", kUtf8Way, "\x1bOu", 2},
      {"keypad Enter", kUtf8Way, "\x1bOM", 2},
      {"keypad 5, EUC-JP", kEucWay, "\x1bOu", 2},
      // F5 sent with an 8-bit control, UTF-8: one key, and none.
      {"F5 as U+009B 1 5 ~", kUtf8Way, "\xC2\x9B" "15~", 1},
      {"F1 as U+008F P", kUtf8Way, "\xC2\x8F" "P", 1},
      {"0x9B leads a character, Shift-JIS", kSjisWay, "\x9B\x41" "x", 2},
      {"CR LF passed through: two keys", kPassedThrough, "\r\n", 3},
      {"Esc with a key at once: Alt", kUtf8Way, "\x1bx", 1},
      {"あ", kUtf8Way, "あ", 1},
      {"full-width Ｂ is B", kUtf8Way, "Ｂ", 2},
      // A Shift-JIS and an EUC-JP terminal send the same keys in their own
      // encoding.
      {"Up and F5, Shift-JIS", kSjisWay, "\x1b[A\x1b[15~", 1},
      {"a wide character, Shift-JIS", kSjisWay, "\x93\x9C", 1},
      {"full-width Ｂ is B, Shift-JIS", kSjisWay, "\x82\x61", 2},
      {"half-width katakana, EUC-JP", kEucWay, "\x8E\xB1", 2},
      {"full-width Ｂ is B, EUC-JP", kEucWay, "\xA3\xC2", 2},
      {"Alt-Up, EUC-JP", kEucWay, "\x1b\x1b[A", 1},
      // Passed through, each byte is a key, as on the console.
      {"Up, the console's own bytes", kPassedThrough, "\x1b[A", 4},
      {"Ｂ, the console's own bytes", kPassedThrough, "\x82\x61", 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Child c({.way = k.way});
    const std::string prompt = menu_drawn(k.way);
    ASSERT_TRUE(c.read_until(prompt, 5000));
    c.send(k.keys);
    // Every key taken in and answered before the next, and before the
    // Ctrl-C, which would drop what it had not taken.
    ASSERT_TRUE(c.settled(k.then.empty() ? 0 : k.moment));
    if (!k.then.empty()) {
      c.send(k.then);
      ASSERT_TRUE(c.settled());
    }
    c.send("\x03");
    const int status = c.wait(5000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(count(c.output(), prompt), k.menus);
    EXPECT_EQ(count(c.output(), "\x07"), k.menus - 1);
  }
  // A full-width digit is the digit: the closing screen, at once.
  Child c;
  ASSERT_TRUE(c.read_until(menu_drawn(kUtf8Way), 5000));
  c.send("４");
  const int status = c.wait(5000);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_EQ(count(c.output(), menu_drawn(kUtf8Way)), 1u);
  EXPECT_EQ(count(c.output(), "\x07"), 1u) << "the closing screen's bell";
}

}  // namespace
