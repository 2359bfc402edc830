// The command line, pipes and files: every option read, the usage in the
// locale's language, a script of keys taken in order, an output that fails.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/pty.h"

namespace {

using namespace kettochi::testing;

// Runs the binary with keys from a pipe and its output on `out_fd`; its
// standard error into `err`.
int run_with_output(int out_fd, std::string& err) {
  int in[2], e[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(e), 0);
  // Typed ahead, before the program starts: one that ends at its first
  // write may be gone before a later write, which would end the test by
  // SIGPIPE.
  EXPECT_EQ(write(in[1], "4", 1), 1);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out_fd, 1);
    dup2(e[1], 2);
    close(in[1]);
    close(e[0]);
    execl(KETTOCHI_BINARY, KETTOCHI_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(e[1]);
  close(in[1]);
  char buf[4096];
  for (ssize_t n; (n = read(e[0], buf, sizeof buf)) > 0;) err.append(buf, n);
  close(e[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CommandLine, HelpVersionAndUnknownArguments) {
  const Result help = run_with({"--help"});
  EXPECT_TRUE(exited_with(help.status, 0));
  EXPECT_TRUE(help.out.starts_with("Usage: kettochi"));
  EXPECT_NE(help.out.find("Shift-JIS"), std::string::npos);
  EXPECT_NE(help.out.find("not medical advice"), std::string::npos);
  EXPECT_EQ(help.err, "");

  const Result version = run_with({"--version"});
  EXPECT_TRUE(exited_with(version.status, 0));
  EXPECT_TRUE(version.out.starts_with("kettochi ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);

  for (const char* bad : {"-x", "--verbose", "menu", "--help=yes", ""}) {
    SCOPED_TRACE(bad);
    const Result r = run_with({bad});
    EXPECT_TRUE(exited_with(r.status, 2));
    EXPECT_EQ(r.out, "") << "no screen is drawn";
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Every option is read: the usage wins over the version, and one unknown
// argument anywhere is an error, with nothing printed on standard output.
TEST(CommandLine, SeveralOptionsAreEachRead) {
  const Result usage = run_with({"--help"});
  const Result version = run_with({"--version"});
  struct Case {
    const char* name;
    std::vector<const char*> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"--help --version", {"--help", "--version"}, 0, usage.out},
      {"--version --help", {"--version", "--help"}, 0, usage.out},
      {"--version twice", {"--version", "--version"}, 0, version.out},
      {"--version then unknown", {"--version", "--bogus"}, 2, ""},
      {"unknown then --help", {"--bogus", "--help"}, 2, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result r = run_with(k.args);
    EXPECT_TRUE(exited_with(r.status, k.code)) << r.status;
    EXPECT_EQ(r.out, k.out);
    if (k.code == 2) {
      EXPECT_NE(r.err.find("--bogus"), std::string::npos) << r.err;
    }
  }
}

// --help and --version to a reader that has gone (| head -c 1): a quiet end
// with 0, not death by SIGPIPE; and the short options together, and "--",
// as the usage says.
TEST(CommandLine, HelpAndVersionToAReaderThatHasGone) {
  for (const char* arg : {"--help", "-V", "-hV"}) {
    SCOPED_TRACE(arg);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    const Result r = run_with({arg}, p[1]);
    close(p[1]);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(run_with({"-hV"}).out, run_with({"--help"}).out);
  EXPECT_EQ(run_with({"-Vh"}).out, run_with({"--help"}).out);
  const Result ended = run_with({"--", "--help"});
  EXPECT_TRUE(exited_with(ended.status, 2)) << "after --, no option: an argument the program does not take";
  EXPECT_NE(ended.err.find("'--help'"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.out, "");
}

// What --help and --version print must arrive: a full device or a closed
// output is a failure, said on standard error.
TEST(CommandLine, HelpAndVersionThatCannotBeWrittenFail) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const char* arg : {"--help", "--version"}) {
    for (const int out : {full, -2}) {
      SCOPED_TRACE(std::string(arg) + (out == full ? " to /dev/full" : " to a closed output"));
      const Result r = run_with({arg}, out);
      EXPECT_TRUE(exited_with(r.status, 1)) << r.status;
      EXPECT_TRUE(r.err.starts_with("kettochi: ")) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  close(full);
}

TEST(CommandLine, APipeIsNormalUseAndByteThreeInterrupts) {
  // Keys from a pipe, output to a pipe: nothing is configured, nothing fails,
  // and a pipe gets no bracketed paste.
  struct Case {
    const char* lang;
    const char* keys;
    std::string ending;
    std::vector<const char*> args = {};
  };
  // A pipe's way out is the rendition alone: no move to a fresh line. (The
  // closing screen's last rendition, which nothing is drawn in, is not sent.)
  const Case cases[] = {
      {kSjis, "4", "\r\n\r\n\r\n\x1b[0m"},
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0m"},
      {kEuc, "4", "\r\n\r\n\r\n\x1b[0m"},

      // The console's own bytes and their way out.
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0m\x1b[0m\x1b[>1l", {"--pass-through"}},
      {kUtf8, "4", "\r\n\r\n\r\n\x1b[0m", {"--shift-jis"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.lang) + " " + k.keys + (k.args.empty() ? "" : std::string(" ") + k.args[0]));
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    // Typed ahead, all there from the start.
    ASSERT_EQ(write(in[1], k.keys, std::strlen(k.keys)), ssize_t(std::strlen(k.keys)));
    close(in[1]);
    const Ran r = start(in[0], out[1], false, k.args, k.lang);
    close(in[0]);
    close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    const int status = finish(r, 5000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_TRUE(output.ends_with(k.ending));
    EXPECT_EQ(output.find("\x1b[?2004"), std::string::npos);
  }
}

// A script of keys is taken in order: its byte 3 (Ctrl-C) ends the program
// when the screens come to it, so that a script can end the program at a
// screen of its choice; and the keys that terminals send as more than one
// byte are read from a pipe as from a terminal. Each script writes what
// another, plainer one writes.
TEST(CommandLine, AScriptOfKeysIsTakenInOrder) {
  struct Case {
    const char* name;
    std::string keys, same_as;
    std::vector<const char*> args = {};
    const char* lang = kUtf8;
  };
  const Case cases[] = {
      {"byte 3 at the quiz menu", "2\x03" "4", "2"},
      {"byte 3 at the quiz menu, Shift-JIS", "2\x03" "4", "2", {}, kSjis},
      {"byte 3 at the quiz menu, EUC-JP", "2\x03" "4", "2", {}, kEuc},
      {"byte 3 at the quiz menu, passed through", "2\x03" "4", "2", {"--pass-through"}},
      {"byte 3 after the preface", "1\x03", "1"},
      {"byte 3 at the second question", "2a1\r\x03" "1", "2a1\r"},
      {"Return as CR LF", "2a1\r\n1\r\n", "2a1\r1\r"},
      {"keypad 2, a, keypad 1 and Enter", "\x1bOra\x1bOq\x1bOM", "2a1\r"},
      {"F5 as U+009B 1 5 ~, then 2", "\xC2\x9B" "15~2", "2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result r = piped(k.keys, k.args, k.lang);
    const Result want = piped(k.same_as, k.args, k.lang);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_GT(r.out.size(), 1000u);
    EXPECT_EQ(r.out, want.out);
  }
}

// Keys typed ahead into a pipe that then ends: the program answers them
// all, and ends at the end of its input, at once, whatever screen it is on.
TEST(CommandLine, TheEndOfKeysTypedAheadEndsTheProgram) {
  struct Case {
    const char* keys;
    std::size_t menus;  // drawings of the main menu (its prompt)
  };
  const Case cases[] = {{"", 1}, {"x", 2}, {"x3z", 3}, {"4", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("keys \"") + k.keys + "\"");
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(write(in[1], k.keys, std::strlen(k.keys)), ssize_t(std::strlen(k.keys)));
    close(in[1]);
    const Ran r = start(in[0], out[1], false);
    close(in[0]);
    close(out[1]);
    std::string output;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
    close(out[0]);
    EXPECT_TRUE(exited_with(finish(r, 3000), 0));
    EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), k.menus);
    EXPECT_TRUE(output.ends_with("\x1b[0m"));
  }
}

TEST(CommandLine, OutputThatFailsEndsTheProgramAndSaysWhy) {
  // The reader went away: nothing more to show anyone, a quiet end.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  std::string err;
  int status = run_with_output(p[1], err);
  close(p[1]);
  EXPECT_TRUE(exited_with(status, 0)) << status;
  EXPECT_EQ(err, "");
  // A device that refuses the bytes: a failure, not a success, and why.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  status = run_with_output(full, err);
  close(full);
  EXPECT_TRUE(exited_with(status, 1)) << status;
  EXPECT_EQ(err, std::string("kettochi: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n");
}

// Pipes and files are no terminal: TERM says nothing about them.
TEST(CommandLine, TermDumbLeavesPipesAlone) {
  const char* term = std::getenv("TERM");
  const std::string saved = term ? term : "";
  setenv("TERM", "dumb", 1);
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "4", 1), 1);
  close(in[1]);
  const Ran r = start(in[0], out[1], false);
  close(in[0]);
  close(out[1]);
  std::string output;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) output.append(buf, n);
  close(out[0]);
  std::string err;
  EXPECT_TRUE(exited_with(finish(r, 5000, &err), 0));
  EXPECT_EQ(err, "");
  EXPECT_EQ(count(output, menu_drawn(kUtf8Way)), 1u);
  if (term) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

// --quiet and --no-blink, alone and together, on a terminal: no bell, the
// face steady; the rest of the screens as ever.
TEST(CommandLine, QuietAndSteady) {
  struct Case {
    std::vector<const char*> args;
    bool bell, blink;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"--quiet"}, false, true},
      {{"--no-blink"}, true, false},
      {{"--no-blink", "--quiet"}, false, false},
  };
  for (const Case& k : cases) {
    Way way{kUtf8, k.args};
    SCOPED_TRACE(way.name());
    Child c({.way = way});
    ASSERT_TRUE(c.read_until(menu_drawn(way), 5000));
    c.send("x4");
    const int status = c.wait(10000);
    EXPECT_TRUE(exited_with(status, 0)) << status;
    EXPECT_EQ(c.output().find('\x07') != std::string::npos, k.bell);
    EXPECT_EQ(c.output().find("\x1b[0;33;40;5m (^_^) ") != std::string::npos, k.blink);
    if (!k.blink) {
      EXPECT_NE(c.output().find("\x1b[0;33;40m (^_^) "), std::string::npos) << "steady, in yellow all the same";
    }
    EXPECT_EQ(count(c.output(), menu_drawn(way)), 2u);
  }
}

// An installed locale says its codeset itself, through the C library, where
// its name says none: one built here with localedef, found through LOCPATH.
TEST(CommandLine, AnInstalledLocaleSaysItsCodesetItself) {
  char dir[] = "/tmp/kettochi-locales-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    const char* name;     // the locale's name, built with the charmap
    const char* charmap;  // the C library's name of its codeset
    const char* like;     // a name that says the same codeset
  };
  const Case cases[] = {
      {"kettochi_sjis", "SHIFT_JIS", kSjis},
      {"kettochi_euc", "EUC-JP", kEuc},
  };
  for (const Case& k : cases) {
    const std::string command = std::string("localedef -c -i ja_JP -f ") + k.charmap + " " + dir + "/" + k.name +
                                " >/dev/null 2>&1";
    [[maybe_unused]] const int built = std::system(command.c_str());
  }
  const char* before = std::getenv("LOCPATH");
  const std::string saved = before ? before : "";
  setenv("LOCPATH", dir, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string path = std::string(dir) + "/" + k.name;
    if (access((path + "/LC_CTYPE").c_str(), F_OK) != 0) {
      ADD_FAILURE() << "localedef built no " << path << " (the locales package?)";
      continue;
    }
    const Result r = piped("", {}, k.name);
    EXPECT_TRUE(exited_with(r.status, 0)) << r.status;
    EXPECT_EQ(r.out, piped("", {}, k.like).out);
    EXPECT_NE(r.out.find(menu_drawn(Way{k.like})), std::string::npos);
  }
  if (before) {
    setenv("LOCPATH", saved.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  [[maybe_unused]] const int removed = std::system((std::string("rm -rf ") + dir).c_str());
}

// -h and -V, and the usage in the locale's language and encoding.
TEST(CommandLine, TheUsageSpeaksTheLocalesLanguage) {
  struct Case {
    const char* lang;
    const char* arg;
    std::string starts;
  };
  const Case cases[] = {
      {kUtf8, "-h", "Usage: kettochi [OPTION]..."},
      {"en_US.UTF-8", "--help", "Usage: kettochi [OPTION]..."},
      {"ja_JP.UTF-8", "--help", "使い方: kettochi [オプション]..."},
      {kSjis, "-h", "\x8E\x67\x82\xA2\x95\xFB: kettochi"},
      {kEuc, "--help", "\xBB\xC8\xA4\xA4\xCA\xFD: kettochi"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.lang) + " " + k.arg);
    const Result r = run_with({k.arg}, -1, k.lang);
    EXPECT_TRUE(exited_with(r.status, 0));
    EXPECT_TRUE(r.out.starts_with(k.starts)) << r.out.substr(0, 40);
    for (const char* option : {"--quiet", "--no-blink", "--pass-through", "--shift-jis", "--version"})
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run_with({"-V"}).out, run_with({"--version"}).out);
}

}  // namespace
