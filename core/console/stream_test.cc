// The console's reading of its own stream, against expectations written from
// ECMA-48 for the sequences the console uses (not from the parser): what
// each byte string gives, where the cursor goes, which rendition an SGR
// defines.
#include "console/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/semantics.h"

namespace kettochi::console {
namespace {

// Events as short strings: "C:939C/2" a character with its width, "K:7" a
// control, "S:H:0,5" a control sequence with each parameter given ("S?" when
// it came with a private marker or an intermediate byte), "I" bytes the
// console does not act on.
class Events final : public StreamHandler {
 public:
  void on_char(int code, int width) override {
    char buf[16];
    // A double-byte character gives eight characters, as in C:939C/2, which fits; snprintf would
    // cut a longer text instead of overrunning the buffer.
    std::snprintf(buf, sizeof buf, "C:%X/%d", code, width);
    seen.emplace_back(buf);
  }
  void on_control(unsigned char byte) override { seen.push_back("K:" + std::to_string(byte)); }
  void on_csi(const Sequence& seq) override {
    std::string s = seq.unusual ? "S?:" : "S:";
    s += seq.final;
    s += ':';
    // Goes by count, so a sequence without parameters ends at its second colon while an empty
    // parameter prints as 0. The parser reports longer lists as ignored, so the index stays within
    // params.
    for (std::size_t i = 0; i < seq.count; ++i) s += (i ? "," : "") + std::to_string(seq.params[i]);
    seen.push_back(s);
    // Kept whole beside the string because the cursor and rendition tests need the Sequence
    // itself.
    last = seq;
  }
  // The base class does nothing here; recording the event lets the tests see that bytes were
  // dropped, and how often.
  void on_ignored() override { seen.emplace_back("I"); }
  std::vector<std::string> seen;
  Sequence last;
};

// Feeds each string in a call of its own to one parser, so a case with several writes shows that
// state survives between calls. Through last it hands back the final control sequence seen, or a
// default Sequence if there was none.
std::vector<std::string> events_of(const std::vector<std::string>& writes, Sequence* last = nullptr) {
  Events events;
  StreamParser parser(events);
  for (const std::string& w : writes) parser.feed(w);
  if (last) *last = events.last;
  return events.seen;
}

// Puts separators only between the parameters, so params(3) is "1;1;1". One at the end would count
// as a further, empty parameter.
std::string params(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? ";1" : "1";
  return s;
}

TEST(StreamParser, BytesGiveTheConsolesEvents) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    V events;
  };
  const Case cases[] = {
      {"no parameters", {"\x1b[H"}, {"S:H:"}},
      {"an empty first parameter", {"\x1b[;5H"}, {"S:H:0,5"}},
      {"an empty last parameter", {"\x1b[5;H"}, {"S:H:5,0"}},
      {"two empty parameters", {"\x1b[;H"}, {"S:H:0,0"}},
      {"SGR ending in a separator", {"\x1b[33;m"}, {"S:m:33,0"}},
      {"sixteen parameters", {"\x1b[" + params(16) + "m"}, {"S:m:" + std::string("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1")}},
      {"seventeen parameters are more than the console takes", {"\x1b[" + params(17) + "m"}, {"I"}},
      {"a private marker", {"\x1b[?25l"}, {"S?:l:25"}},
      {"an intermediate byte", {"\x1b[1 q"}, {"S?:q:1"}},
      {"an escape sequence that is not a control sequence", {"\x1b" "c", "\x1b(B", "x"}, {"I", "I", "C:78/1"}},
      {"a sequence split across writes", {"\x1b", "[2", "0;3", "0H"}, {"S:H:20,30"}},
      {"controls", {"\r\n\x07\x01\x7f"}, {"K:13", "K:10", "K:7", "I", "I"}},
      {"double-byte character", {"\x93\x9C"}, {"C:939C/2"}},
      {"its two bytes in two writes", {"\x93", "\x9C"}, {"C:939C/2"}},
      {"the line pieces and the star", {"\x86\xA2\x86\xA4\x81\x99"}, {"C:86A2/2", "C:86A4/2", "C:8199/2"}},
      {"half-width katakana is one column", {"\xB1\xDF"}, {"C:B1/1", "C:DF/1"}},
      {"a lone lead byte before a digit shows nothing, the digit shows", {"\x93" "1"}, {"I", "C:31/1"}},
      {"a lead byte takes any trail byte, ASCII letters too", {"\x93" "A"}, {"C:9341/2"}},
      {"a lone lead byte before an escape", {"\x93\x1b[H"}, {"I", "S:H:"}},
      {"a lone lead byte before a control", {"\x93\x07"}, {"I", "K:7"}},
      {"a lead byte before DEL", {"\x93\x7f"}, {"I", "I"}},
      {"a control sequence cut short by a control", {"\x1b[1\x07"}, {"I", "K:7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole list is compared, so an extra, missing or misplaced event fails the case.
    EXPECT_EQ(events_of(c.writes), c.events);
  }
}

TEST(StreamParser, CursorMovesAndClampsAtEveryEdge) {
  struct Case {
    const char* name;
    Cursor from;
    std::string seq;
    Cursor to;
  };
  // A zero parameter acts like a missing one because Sequence::param falls back to 1 for both. The
  // eight-digit values stop growing at 99999 in the parser and are then clamped to the screen's
  // edge. Column 81 is where the cursor stands after a character in column 80.
  const Case cases[] = {
      {"CUP with no parameters is home", {10, 10}, "\x1b[H", {1, 1}},
      {"CUP zero is one", {10, 10}, "\x1b[0;0H", {1, 1}},
      {"CUP with the row only", {10, 10}, "\x1b[7H", {7, 1}},
      {"CUP with the column only", {10, 10}, "\x1b[;7H", {1, 7}},
      {"CUP past the corner clamps to row 25, column 80", {1, 1}, "\x1b[30;90H", {25, 80}},
      {"CUP far past it", {1, 1}, "\x1b[99999999;99999999H", {25, 80}},
      {"CUD with no count moves one", {3, 4}, "\x1b[B", {4, 4}},
      {"CUD zero moves one", {3, 4}, "\x1b[0B", {4, 4}},
      {"CUD stops at row 25", {20, 4}, "\x1b[99B", {25, 4}},
      {"CUU stops at row 1", {3, 4}, "\x1b[5A", {1, 4}},
      {"CUF stops at column 80", {1, 70}, "\x1b[99C", {1, 80}},
      {"CUB two", {5, 10}, "\x1b[2D", {5, 8}},
      {"CUB stops at column 1", {5, 1}, "\x1b[2D", {5, 1}},
      {"CUB right after column 80 counts from 80", {5, 81}, "\x1b[2D", {5, 78}},
      {"CUD right after column 80 stays in 80", {5, 81}, "\x1b[B", {6, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sequence seq;
    // The sequence comes from the parser and is not built by hand, so each case covers the parsing
    // and the move together.
    events_of({c.seq}, &seq);
    Cursor cursor = c.from;
    // If the parser reported no control sequence, final would still be 0 and move would return
    // false, so the case fails here.
    EXPECT_TRUE(cursor.move(seq));
    EXPECT_EQ(cursor, c.to) << cursor.row << "," << cursor.col;
  }
}

TEST(StreamParser, EachSgrDefinesTheWholeRendition) {
  struct Case {
    const char* name;
    std::string seq;
    Rendition want;
  };
  // Only the fields that differ from normal are set. Colours are the parameter less 30 or 40: 33
  // gives foreground 3, 44 gives background 4 and 36 gives foreground 6.
  Rendition blink_yellow;
  blink_yellow.blink = true;
  blink_yellow.fg = 3;
  Rendition underline_white;
  underline_white.underline = true;
  Rendition blink_on_blue;
  blink_on_blue.blink = true;
  blink_on_blue.bg = 4;
  Rendition cyan;
  cyan.fg = 6;
  // Parameters apply from left to right. In 5;0;36 the blink is set, cleared by the 0, and only
  // the cyan remains; in 33;39 the second parameter puts the foreground back to 7.
  const Case cases[] = {
      {"no parameter is normal", "\x1b[m", Rendition{}},
      {"0 is normal", "\x1b[0m", Rendition{}},
      {"blink, yellow", "\x1b[5;33m", blink_yellow},
      {"underline, white", "\x1b[4;37m", underline_white},
      {"blink on blue", "\x1b[5;44m", blink_on_blue},
      {"39 is the default foreground, white", "\x1b[33;39m", Rendition{}},
      {"49 is the default background, black", "\x1b[44;49m", Rendition{}},
      {"an empty last parameter is 0, which resets", "\x1b[36;m", Rendition{}},
      {"a reset in the middle", "\x1b[5;0;36m", cyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sequence seq;
    // Only the last sequence is kept, which is enough because each case holds just one.
    events_of({c.seq}, &seq);
    EXPECT_EQ(rendition_of(seq), c.want);
  }
}

}  // namespace
}  // namespace kettochi::console
