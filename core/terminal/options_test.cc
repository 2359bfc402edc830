/*
 * Tests the command line's way from raw arguments to what the program prints before it runs.
 * Arrays of arguments go through read_options() and the resulting fields are compared one by one;
 * locale values go through language_from_locale(). The usage text is then checked as bytes, in
 * both languages and in several encodings. The last test chains the steps, handing parsed options
 * to answer() and checking the text, the stream and the exit status. No test keeps state for
 * another, so they can run in any order.
 */
#include "terminal/options.h"
#include "terminal/words.h"

#include <gtest/gtest.h>

#include "console/charset.h"
#include "terminal/translation.h"

#include <string>
#include <vector>

namespace kettochi::terminal {
namespace {

TEST(Options, EveryArgumentIsReadInAnyOrder) {
  // One row: the arguments after the program's name and the values they must give. In the display
  // pair the bell comes first, so --quiet alone expects {false, true}.
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool help, version;
    std::optional<Encoding> encoding;
    Mode mode;
    Display display;
    const char* unknown;
  };
  constexpr Mode kTranslated = Mode::kTranslated;
  const Display plain{};
  // Reading goes on past an unknown argument: "-x", "--help", "--shiftjis" still sets help, and
  // unknown stays at "-x". A group of short options counts whole or not at all, so "-hx" sets no
  // help although h is known. After "--" even "--help" is unknown.
  const Case cases[] = {
      {"none", {}, false, false, std::nullopt, kTranslated, plain, nullptr},
      {"help", {"--help"}, true, false, std::nullopt, kTranslated, plain, nullptr},
      {"-h", {"-h"}, true, false, std::nullopt, kTranslated, plain, nullptr},
      {"version", {"--version"}, false, true, std::nullopt, kTranslated, plain, nullptr},
      {"-V", {"-V"}, false, true, std::nullopt, kTranslated, plain, nullptr},
      {"shift-jis", {"--shift-jis"}, false, false, Encoding::kShiftJis, kTranslated, plain, nullptr},
      {"pass-through", {"--pass-through"}, false, false, std::nullopt, Mode::kPassThrough, plain, nullptr},
      {"quiet and steady", {"--no-blink", "--quiet"}, false, false, std::nullopt, kTranslated, {false, false},
       nullptr},
      {"all of them", {"--quiet", "--shift-jis", "-V", "--pass-through", "--help", "--no-blink"}, true, true,
       Encoding::kShiftJis, Mode::kPassThrough, {false, false}, nullptr},
      {"the first unknown", {"-x", "--help", "--shiftjis"}, true, false, std::nullopt, kTranslated, plain, "-x"},
      {"short options together", {"-hV"}, true, true, std::nullopt, kTranslated, plain, nullptr},
      {"short options together, the other way", {"-Vh"}, true, true, std::nullopt, kTranslated, plain, nullptr},
      {"short options together, one twice", {"-VV"}, false, true, std::nullopt, kTranslated, plain, nullptr},
      {"together with one unknown", {"-hx"}, false, false, std::nullopt, kTranslated, plain, "-hx"},
      {"-- ends the options", {"--quiet", "--"}, false, false, std::nullopt, kTranslated, {false, true},
       nullptr},
      {"after --, no option", {"--", "--help"}, false, false, std::nullopt, kTranslated, plain, "--help"},
      {"after --, a file name", {"-V", "--", "keys.txt"}, false, true, std::nullopt, kTranslated, plain,
       "keys.txt"},
      {"an empty argument", {"--version", ""}, false, true, std::nullopt, kTranslated, plain, ""},
      {"a file name", {"keys.txt"}, false, false, std::nullopt, kTranslated, plain, "keys.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name fills slot 0, which read_options() skips. Unlike main's argv, this array has no
    // null pointer after its last entry, so argc alone tells where it ends.
    std::vector<const char*> argv{"kettochi"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Options o = read_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.encoding, c.encoding);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.display.bell, c.display.bell);
    EXPECT_EQ(o.display.blink, c.display.blink);
    // Tests the pointer, not the text: the row with an empty argument expects "", which is not
    // null, and is compared here. The assertion has to stop the test first, because a std::string
    // must not be built from nullptr.
    if (c.unknown) {
      ASSERT_NE(o.unknown, nullptr);
      EXPECT_EQ(std::string(o.unknown), c.unknown);
    } else {
      EXPECT_EQ(o.unknown, nullptr);
    }
  }
}

// The first value that is neither null nor empty decides alone. With "" and then "ja_JP.eucJP" the
// answer is Japanese whatever lang holds; with "C.UTF-8" first it is English although both others
// are Japanese. A bare prefix is not enough ("jam_JM"), nor is "ja" after the dot ("C.ja").
TEST(Options, TheLanguageIsTheFirstSetVariables) {
  struct Case {
    const char *all, *messages, *lang;
    Language want;
  };
  const Case cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", Language::kJapanese},
      {nullptr, nullptr, "ja", Language::kJapanese},
      {nullptr, nullptr, "ja_JP.SJIS@cjknarrow", Language::kJapanese},
      {nullptr, nullptr, "Japanese_Japan.932", Language::kJapanese},
      {"", "ja_JP.eucJP", "C.UTF-8", Language::kJapanese},
      {"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "en_US.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "jam_JM", Language::kEnglish},
      {nullptr, nullptr, "C.ja", Language::kEnglish},
      {nullptr, nullptr, nullptr, Language::kEnglish},
  };
  for (const Case& c : cases) {
    // Only lang labels a row, and "ja_JP.UTF-8" labels two: the one that wants English is the one
    // with all three values set.
    SCOPED_TRACE(c.lang ? c.lang : "(none)");
    EXPECT_EQ(language_from_locale(c.all, c.messages, c.lang), c.want);
  }
}

// The usage in each language, in the terminal's own encoding: the same
// options either way, and the host's words after the program's.
TEST(Options, TheUsageInEachLanguageAndEncoding) {
  // The English words come first, then the Japanese. Both end in a newline, which the usage must
  // keep as its last byte.
  const HostWords host{u8"Ctrl-C ends it.\n", u8"Ctrl-C で終了します。\n"};
  const std::string english = usage(host, Language::kEnglish, Encoding::kShiftJis);
  EXPECT_TRUE(english.starts_with("Usage: kettochi"));
  EXPECT_TRUE(english.ends_with("\nCtrl-C ends it.\n"));
  const std::string utf8 = usage(host, Language::kJapanese, Encoding::kUtf8);
  EXPECT_TRUE(utf8.starts_with("使い方: kettochi"));
  EXPECT_TRUE(utf8.ends_with("\nCtrl-C で終了します。\n"));
  for (const char* option : {"-h, --help", "-V, --version", "--quiet", "--no-blink", "--shift-jis", "--pass-through"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(english.find(option), std::string::npos);
    EXPECT_NE(utf8.find(option), std::string::npos);
  }
  // 使い方 in Shift-JIS and in EUC-JP.
  EXPECT_TRUE(usage(host, Language::kJapanese, Encoding::kShiftJis).starts_with("\x8E\x67\x82\xA2\x95\xFB: kettochi"));
  // A \x escape takes in every hex digit after it, so the colon is what ends \xFD; a digit or a
  // letter from a to f there would change the byte.
  EXPECT_TRUE(usage(host, Language::kJapanese, Encoding::kEucJp).starts_with("\xBB\xC8\xA4\xA4\xCA\xFD: kettochi"));
  // One line, within 80 columns, in either language.
  for (const Language l : {Language::kEnglish, Language::kJapanese}) {
    const std::string line = needs_a_terminal(l, Encoding::kShiftJis);
    // The first newline must be at the last index; a second line would put one earlier.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_LT(console::charset::columns(line), 80);
  }
}

// The project's page, where the publisher named one, closes the usage in
// either language; with none, the usage mentions no page at all.
TEST(Options, TheUsageNamesTheProjectsPageOnlyWhereThereIsOne) {
  // The third member is the page's address; `without` leaves it to its default, which must count
  // as no page.
  const HostWords with{u8"Host.\n", u8"ホスト。\n", "https://example.org/k/"};
  const HostWords without{u8"Host.\n", u8"ホスト。\n"};
  struct Case {
    const char* name;
    Language language;
    Encoding encoding;
    std::u8string_view line;
  };
  const Case cases[] = {
      {"English", Language::kEnglish, Encoding::kUtf8, u8"\nThe project's page: https://example.org/k/\n"},
      {"Japanese, UTF-8", Language::kJapanese, Encoding::kUtf8, u8"\nプロジェクトのページ: https://example.org/k/\n"},
      {"Japanese, Shift-JIS", Language::kJapanese, Encoding::kShiftJis,
       u8"\nプロジェクトのページ: https://example.org/k/\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    // The expected line is converted too, since its length depends on the encoding: ページ is nine
    // bytes in UTF-8 and six in Shift-JIS. The size used below is that of the converted bytes.
    append_text(c.encoding, c.line, line);
    const std::string named = usage(with, c.language, c.encoding);
    EXPECT_TRUE(named.ends_with(line)) << named;
    // With the closing line cut off, the rest must equal the usage without a page byte for byte,
    // so naming a page changes nothing before it. Were `named` shorter than the line, the
    // subtraction would wrap and substr() would return all of it: a failed comparison, not an
    // exception.
    EXPECT_EQ(named.substr(0, named.size() - line.size()), usage(without, c.language, c.encoding));
    std::string page;
    append_text(c.encoding, c.language == Language::kJapanese ? u8"ページ" : u8"page", page);
    // Searches the whole usage, so an option described with the word "page" in English, or ページ in
    // Japanese, fails here even with no address named.
    EXPECT_EQ(usage(without, c.language, c.encoding).find(page), std::string::npos);
  }
}

// What the options answer before the program runs, and where it goes: the
// host writes it, so the words and the status are all the core decides.
TEST(Options, WhatTheOptionsAnswerAndWhere) {
  const HostWords host{u8"Host.\n", u8"ホスト。\n"};
  // Takes the arguments by value to put the program's name in front. The strings are literals, so
  // the pointer kept in Options::unknown stays good.
  const auto run = [&](std::vector<const char*> args) {
    args.insert(args.begin(), "kettochi");
    return answer(read_options(static_cast<int>(args.size()), args.data()), host, "kettochi 9\n",
                  Language::kEnglish, Encoding::kUtf8);
  };
  // An empty result means there is nothing to answer and the program goes on to its screens.
  EXPECT_FALSE(run({"--quiet"}).has_value());
  const auto unknown = run({"--what"});
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->text, "kettochi: unknown argument '--what' (try --help)\n");
  EXPECT_TRUE(unknown->on_standard_error);
  EXPECT_EQ(unknown->status, 2);
  // -V stands first here, so it is not the order of the arguments that decides.
  const auto help = run({"-V", "--help"});  // the usage wins
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->text, usage(host, Language::kEnglish, Encoding::kUtf8));
  EXPECT_FALSE(help->on_standard_error);
  EXPECT_EQ(help->status, 0);
  const auto version = run({"-V"});
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->text, "kettochi 9\n");
  // An empty reason is replaced by "write error", so the message never ends at its colon.
  EXPECT_EQ(output_failure(""), "kettochi: cannot write to standard output: write error\n");
  EXPECT_EQ(output_failure("No space left on device"),
            "kettochi: cannot write to standard output: No space left on device\n");
}

}  // namespace
}  // namespace kettochi::terminal
