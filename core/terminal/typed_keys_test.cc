#include "terminal/typed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kettochi::terminal {
namespace {

// A chunk of its own: the terminal fell silent for longer than a paste's
// wait (2 s).
const std::string kLongSilence = "(long silence)";

// Types each chunk in turn; between two chunks the terminal fell silent for
// the typing wait (50 ms), as a host reports it: paused() when the decoder
// awaits more and no longer wait is due; kLongSilence, paused() whenever it
// awaits more.
std::vector<int> keys_of(const std::vector<std::string>& chunks, Encoding encoding = Encoding::kUtf8) {
  TypedKeys decoder(encoding);
  std::vector<int> out;
  const auto take = [&](std::optional<std::uint8_t> key) {
    for (; key; key = decoder.more()) out.push_back(*key);
  };
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i] == kLongSilence) {
      if (decoder.awaiting_more()) decoder.paused();
      take(decoder.more());
      continue;
    }
    if (i > 0 && chunks[i - 1] != kLongSilence && decoder.awaiting_more() && !decoder.waits_long()) {
      decoder.paused();
      take(decoder.more());
    }
    for (const char c : chunks[i]) take(decoder.feed(static_cast<std::uint8_t>(c)));
  }
  return out;
}

TEST(TypedKeys, CharactersAreOneKeyEachAndOnlyTheConsolesOwnKeysCount) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ascii", {"1z\r"}, {'1', 'z', 13}},
      {"controls", {"\x7f\x08\t"}, {127, 8, 9}},
      {"half-width katakana", {"ｱ"}, {0xB1}},
      {"full-width digits", {"０１９"}, {'0', '1', '9'}},
      {"full-width Latin letters", {"ＡＺａｚ"}, {'A', 'Z', 'a', 'z'}},
      {"other double-byte characters", {"糖☆〜−ー　"}, {}},
      {"none on the console", {"😀é"}, {}},
      {"broken UTF-8 is dropped", {"\xE7\xB3" "a\xFF" "b"}, {'a', 'b'}},
      {"a new lead byte after a broken one", {"\xE7\xEF\xBC\x91"}, {'1'}},
      {"a character split between two reads", {"\xEF\xBC", "\x91"}, {'1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.typed), c.keys);
  }
}

// Each row ends in "1", which must come through as the one key.
TEST(TypedKeys, KeysSentAsSequencesAreRecognisedWholeAndGiveNoKey) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {"cursor keys", {"\x1b[A\x1b[B\x1b[C\x1b[D1"}},
      {"cursor keys in application mode", {"\x1bOA\x1bOD1"}},
      {"F1 to F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS1"}},
      {"Shift-F1, old xterm", {"\x1bO2P1"}},
      {"F5 to F12", {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~1"}},
      {"with modifiers", {"\x1b[1;2A\x1b[1;5C\x1b[15;3~\x1b[1;2P1"}},
      {"editing keys", {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~1"}},
      {"Shift-Tab", {"\x1b[Z1"}},
      {"F1 and F5 on the Linux console", {"\x1b[[A\x1b[[E1"}},
      {"rxvt: Ctrl-F2, Ctrl-Shift-F1, Ctrl-Up, Shift-F11", {"\x1b[12^\x1b[11@\x1bOa\x1b[23$1"}},
      {"Alt with a letter, a digit, Return", {"\x1b" "a\x1b" "1\x1b\r1"}},
      {"Alt with a wide character", {"\x1bあ\x1b１1"}},
      {"Alt with a cursor key", {"\x1b\x1b[A1"}},
      {"mouse, SGR", {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;200;50M1"}},
      {"mouse, X10, far right too", {"\x1b[M !!\x1b[M#\xff\xff" "1"}},
      {"mouse, urxvt", {"\x1b[32;10;5M1"}},
      {"focus in and out", {"\x1b[I\x1b[O1"}},
      {"a paste", {"\x1b[200~12\r糖\x1b[A\x1b[201~1"}},
      {"a paste in several reads with pauses", {"\x1b[200~12", "34\x1b", "[B5", "\x1b[201~1"}},
      {"a lone end marker", {"\x1b[201~1"}},
      {"markers' look-alikes", {"\x1b[2000~\x1b[200;1~\x1b[20~1"}},
      {"a lone Esc, then a pause", {"\x1b", "1"}},
      {"Esc twice, then a pause", {"\x1b\x1b", "1"}},
      {"a sequence broken off by a pause", {"\x1b[1;", "1"}},
      {"a sequence broken off by another", {"\x1b[1\x1b[A1"}},
      {"a sequence broken off by a wide digit", {"\x1b[1１"}},
      {"endless parameters", {"\x1b[" + std::string(200, '9') + "~1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.typed), std::vector<int>{'1'});
  }
  // A control byte breaks a sequence off and is a key of its own.
  EXPECT_EQ(keys_of({"\x1b[1\r"}), std::vector<int>{13});
  EXPECT_EQ(keys_of({"\x1b[M \r"}), std::vector<int>{13});
  // Without the pause, Esc and the key after it are one Alt combination.
  EXPECT_EQ(keys_of({"\x1b" "1"}), std::vector<int>{});
}

// The same keys from a terminal that speaks Shift-JIS or EUC-JP: a
// character of two bytes (three for EUC-JP's supplement) is one key or none,
// however the reads split it, and the keys sent as sequences are none.
TEST(TypedKeys, ShiftJisAndEucJpTerminalsTypeTheSameKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> shift_jis, euc_jp;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ascii and Return", {"1z\r"}, {"1z\r"}, {'1', 'z', 13}},
      {"half-width katakana", {"\xB1\xDF"}, {"\x8E\xB1\x8E\xDF"}, {0xB1, 0xDF}},
      {"full-width digits", {"\x82\x4F\x82\x50\x82\x58"}, {"\xA3\xB0\xA3\xB1\xA3\xB9"}, {'0', '1', '9'}},
      {"full-width letters", {"\x82\x60\x82\x79\x82\x81\x82\x9A"}, {"\xA3\xC1\xA3\xDA\xA3\xE1\xA3\xFA"},
       {'A', 'Z', 'a', 'z'}},
      // 糖, ☆, ー, the ideographic space, and a kanji past lead byte 0x9F (漾).
      {"other double-byte characters", {"\x93\x9C\x81\x99\x81\x5B\x81\x40\xE0\x40"},
       {"\xC5\xFC\xA1\xF9\xA1\xBC\xA1\xA1\xDF\xA1"}, {}},
      {"split between two reads", {"\x82", "\x50"}, {"\xA3", "\xB1"}, {'1'}},
      {"a trail byte in the ASCII range is no key", {"\x82\x60"}, {"\xA3\xC1"}, {'A'}},
      {"bytes that stand for nothing", {"\x80\xA0\xFD\xFE\xFF" "1"}, {"\x80\x8D\xA0\xFF" "1"}, {'1'}},
      {"a lead broken off by a key", {"\x82" "1"}, {"\xA3" "1"}, {'1'}},
      {"a lead broken off by Return", {"\x82\r"}, {"\xA3\r"}, {13}},
      {"JIS X 0212, three bytes", {}, {"\x8F\xB0\xA1" "1"}, {'1'}},
      {"cursor and function keys", {"\x1b[A\x1bOP\x1b[15~1"}, {"\x1b[A\x1bOP\x1b[15~1"}, {'1'}},
      {"Alt with a wide character", {"\x1b\x82\x50" "1"}, {"\x1b\xA3\xB1" "1"}, {'1'}},
      {"Alt with half-width katakana", {"\x1b\xB1" "1"}, {"\x1b\x8E\xB1" "1"}, {'1'}},
      {"a paste", {"\x1b[200~\x82\x50\x1b[201~1"}, {"\x1b[200~\xA3\xB1\x1b[201~1"}, {'1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.shift_jis.empty()) {
      EXPECT_EQ(keys_of(c.shift_jis, Encoding::kShiftJis), c.keys) << "Shift-JIS";
    }
    EXPECT_EQ(keys_of(c.euc_jp, Encoding::kEucJp), c.keys) << "EUC-JP";
  }
}

TEST(TypedKeys, AwaitsMoreOnlyInsideWhatMayBeASequence) {
  struct Case {
    const char* typed;
    bool awaiting;
  };
  const Case cases[] = {
      {"\x1b", true},
      {"\x1b[", true},
      {"\x1b[1;2", true},
      {"\x1bO", true},
      {"\x1b[M !", true},
      {"\x1b\xE3\x81", true},
      {"\x1b[A", false},
      {"\x1b[M !!", false},
      {"\x1b" "a", false},
      {"\xE7\xB3", false},              // a character waits for its bytes, however long
      {"\x1b[200~abc", true},           // a paste waits for its end, the long wait
      {"\x1b[200~abc\x1b[201", true},
      {"\x1b[200~abc\x1b[201~", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypedKeys decoder;
    for (const char* p = c.typed; *p; ++p) decoder.feed(static_cast<std::uint8_t>(*p));
    EXPECT_EQ(decoder.awaiting_more(), c.awaiting);
    EXPECT_EQ(decoder.waits_long(), std::string_view(c.typed).starts_with("\x1b[200~") && c.awaiting);
  }
}

// A paste's markers reach the program in parts, however the reads and the
// pauses between them fall: the text between them is no key, and the keys
// after the end marker count. A paste whose end never comes gives the keys
// back after the long silence.
TEST(TypedKeys, APastesMarkersSplitAcrossReadsAndPauses) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"the end marker split", {"\x1b[200~12", "\x1b[20", "1~3"}, {'3'}},
      {"the end marker split after Esc", {"\x1b[200~12\x1b", "[201~3"}, {'3'}},
      {"the end marker in three parts", {"\x1b[200~12\x1b[", "2", "01~3"}, {'3'}},
      {"the start marker split after Esc", {"\x1b", "[200~12\x1b[201~3"}, {'3'}},
      {"the start marker split after ESC [", {"\x1b[", "200~12\x1b[201~3"}, {'3'}},
      {"the start marker split after ESC [ 2 0", {"\x1b[20", "0~12\x1b[201~3"}, {'3'}},
      {"the start marker in three parts", {"\x1b", "[2", "00~12\x1b[201~3"}, {'3'}},
      {"the start marker split, the whole split again", {"\x1b[2", "00~1", "2\x1b", "[201~3"}, {'3'}},
      {"an end that never comes", {"\x1b[200~12", kLongSilence, "3"}, {'3'}},
      {"an end broken off by the long silence", {"\x1b[200~12\x1b[20", kLongSilence, "3"}, {'3'}},
      // What only looked like a start marker's beginning: the keys as today.
      {"a lone Esc, then a key", {"\x1b", "1"}, {'1'}},
      {"a lone Esc, then [ and a key", {"\x1b", "[1"}, {'[', '1'}},
      {"a lone Esc, then [ and the long silence", {"\x1b", "[", kLongSilence, "1"}, {'[', '1'}},
      {"a sequence broken off, then a key", {"\x1b[2", "x"}, {'x'}},
      {"Alt-[, then a key", {"\x1b[", "1"}, {'1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.typed), c.keys);
  }
}

// Enter sent as CR LF is one Return, a lone LF is LF; the numeric keypad in
// application mode types its digits and Return; a function key sent with a
// UTF-8 terminal's 8-bit controls is none, while in Shift-JIS and EUC-JP
// those bytes are characters' bytes as ever.
TEST(TypedKeys, EnterAsCrLfTheKeypadAndEightBitControls) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    std::vector<int> keys;
    Encoding encoding = Encoding::kUtf8;
  };
  const Case cases[] = {
      {"CR LF is one Return", {"\r\n1\r\n"}, {13, '1', 13}},
      {"CR LF split between reads", {"\r", "\n"}, {13}},
      {"a lone LF", {"1\n\n"}, {'1', 10, 10}},
      {"LF CR", {"\n\r"}, {10, 13}},
      {"CR CR LF", {"\r\r\n"}, {13, 13}},
      {"Alt-Return as ESC CR LF", {"\x1b\r\n1"}, {'1'}},
      {"CR LF, Shift-JIS", {"\r\n"}, {13}, Encoding::kShiftJis},
      {"CR LF, EUC-JP", {"\r\n"}, {13}, Encoding::kEucJp},
      {"keypad digits", {"\x1bOp\x1bOq\x1bOy\x1bOu"}, {'0', '1', '9', '5'}},
      {"keypad Enter", {"\x1bOM"}, {13}},
      {"keypad digits, Shift-JIS", {"\x1bOq\x1bOM"}, {'1', 13}, Encoding::kShiftJis},
      {"keypad digits, EUC-JP", {"\x1bOq\x1bOM"}, {'1', 13}, Encoding::kEucJp},
      {"keypad with a modifier", {"\x1bO2q1"}, {'1'}},
      {"keypad's other keys", {"\x1bOj\x1bOk\x1bOX1"}, {'1'}},
      {"keypad in a paste", {"\x1b[200~\x1bOq\x1bOM\x1b[201~1"}, {'1'}},
      {"F5 with U+009B", {"\xC2\x9B" "15~1"}, {'1'}},
      {"Up with U+009B", {"\xC2\x9B" "A1"}, {'1'}},
      {"F1 with U+008F", {"\xC2\x8F" "P1"}, {'1'}},
      {"keypad 1 with U+008F", {"\xC2\x8F" "q"}, {'1'}},
      {"a paste with U+009B", {"\xC2\x9B" "200~12\xC2\x9B" "201~3"}, {'3'}},
      // 0x8F and 0x9B lead Shift-JIS's double-byte characters (no keys),
      // and 0x8F is EUC-JP's third code set.
      {"0x8F and 0x9B, Shift-JIS", {"\x8F\x9B\x9B\x41" "15~"}, {'1', '5', '~'}, Encoding::kShiftJis},
      {"0x8F, EUC-JP", {"\x8F\xB0\xA1" "P1"}, {'P', '1'}, Encoding::kEucJp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.typed, c.encoding), c.keys);
  }
}

}  // namespace
}  // namespace kettochi::terminal
