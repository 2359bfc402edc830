/*
 * Checks the option reader against a table of command lines, each with the full result expected,
 * so an option that sets a field it should not is caught too.
 */
#include "terminal/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kettochi::terminal {
namespace {

TEST(Options, EveryArgumentIsReadInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    bool help, version;
    std::optional<Encoding> encoding;
    const char* unknown;
  };
  const Case cases[] = {
      {"none", {}, false, false, std::nullopt, nullptr},
      {"help", {"--help"}, true, false, std::nullopt, nullptr},
      {"version", {"--version"}, false, true, std::nullopt, nullptr},
      {"shift-jis", {"--shift-jis"}, false, false, Encoding::kShiftJis, nullptr},
      {"all three", {"--shift-jis", "--version", "--help"}, true, true, Encoding::kShiftJis, nullptr},
      {"the first unknown", {"-x", "--help", "--shiftjis"}, true, false, std::nullopt, "-x"},
      {"an empty argument", {"--version", ""}, false, true, std::nullopt, ""},
      {"a file name", {"keys.txt"}, false, false, std::nullopt, "keys.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader skips argv[0], so a program name must come before the arguments of the case.
    std::vector<const char*> argv{"kettochi"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Options o = read_options(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.encoding, c.encoding);
    if (c.unknown) {
      // Stops here on nullptr, from which no std::string may be built. The strings are then
      // compared by content, so an empty argument stays distinct from none.
      ASSERT_NE(o.unknown, nullptr);
      EXPECT_EQ(std::string(o.unknown), c.unknown);
    } else {
      EXPECT_EQ(o.unknown, nullptr);
    }
  }
}

}  // namespace
}  // namespace kettochi::terminal
