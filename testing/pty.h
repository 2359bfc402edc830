// The real binary (KETTOCHI_BINARY) under a pseudo-terminal, as a shell
// with job control runs it, or on descriptors of the test's choosing: what
// the host's tests drive it with.
#pragma once

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kettochi::testing {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every field: the flags, the control characters, the speeds.
bool same(const termios& a, const termios& b);
// Where `got` differs from `want`, field by field, each flag by its name
// ("c_iflag IXON on, wanted off"), a line each; empty when they are the same.
std::string settings_difference(const termios& got, const termios& want);

// Settings a user might have: cooked, with a few flags off the defaults.
termios user_settings();

inline constexpr const char* kUtf8 = "C.UTF-8";
inline constexpr const char* kSjis = "ja_JP.SJIS";
inline constexpr const char* kEuc = "ja_JP.eucJP";

// How the program is run: its locale and its options.
struct Way {
  // A constructor, not an aggregate: GCC 12 takes a vector member left to
  // its default in an aggregate's braces for one used uninitialised.
  Way(const char* l = kUtf8, std::vector<const char*> a = {}) : lang(l), args(std::move(a)) {}  // NOLINT
  const char* lang;
  std::vector<const char*> args;
  [[nodiscard]] bool passed_through() const {
    return std::find_if(args.begin(), args.end(), [](const char* a) { return std::strcmp(a, "--pass-through") == 0; }) !=
           args.end();
  }
  [[nodiscard]] std::string name() const {
    std::string n = lang;
    for (const char* a : args) n += std::string(" ") + a;
    return n;
  }
};
inline const Way kUtf8Way{kUtf8};
inline const Way kSjisWay{kSjis};
inline const Way kEucWay{kEuc};
inline const Way kPassedThrough{kSjis, {"--pass-through"}};

// Below the screen: row 25, then a new line, where the shell's prompt comes.
inline constexpr std::string_view kFreshLine = "\x1b[25;1H\r\n";

// What each way writes last on a terminal, whatever ended the program: the
// host's default rendition, then bracketed paste switched off again
// (translated) or the console's function-key row shown again (the
// console's own bytes), then the cursor on a fresh line below the screen.
std::string way_out(const Way& way);

// The menu's prompt has been written: its last characters, in the
// terminal's encoding (the console's own bytes are Shift-JIS too).
std::string menu_drawn(const Way& way);

// Wrong keys at the menu that make one write of several kilobytes: each
// draws the menu again, and the drawings are gathered.
std::string wrong_keys(const Way& way);

std::size_t count(std::string_view haystack, std::string_view needle);

// In the child, before the program starts: no core files from the signals
// the tests send, every signal at its default and none blocked (a test run
// from a background job inherits SIGINT and SIGQUIT ignored), then
// `ignored` ignored, as a parent might hand them down.
void prepare_child(const std::vector<int>& ignored);

struct Setup {
  Way way = kUtf8Way;
  bool pipe_input = false;  // standard input a pipe that the test closes for end of input
  std::vector<int> ignored = {};
  winsize size = {25, 80, 0, 0};
  const char* term = "xterm-256color";  // nullptr: no TERM at all
  termios settings = user_settings();   // the terminal's, as the program finds them
  // The stand-in for the shell takes its terminal back whenever the job
  // stops, with its own settings, as an interactive shell does: the job
  // then runs in the background until fg().
  bool shell_takes_the_terminal = false;
};

// The program as a shell with job control runs it: a job of its own in the
// foreground of a new terminal, under a small stand-in for the shell that
// reports each change of the job's state (stopped, continued, ended) to the
// test. (Run directly as the terminal's session leader, its process group
// would be orphaned, and the kernel would discard a stop by Ctrl-Z.)
class Child {
 public:
  explicit Child(const Setup& setup = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Types `keys`, reading the program's output meanwhile so that neither
  // side waits for the other; false when they could not all be typed in
  // `ms`.
  bool send(std::string_view keys, int ms = 5000);
  void close_input();
  // Reads output until `needle` has appeared (at `from` or later), or for
  // `ms` when it is empty.
  bool read_until(std::string_view needle, int ms, std::size_t from = 0);
  // Waits for the program to end, or with WUNTRACED to stop, reading its
  // output meanwhile unless `reading` is false (a terminal that has stopped
  // reading); once it has ended or stopped, reading on until everything it
  // wrote has been read. Returns the status as waitpid gives it, or -1.
  int wait(int ms, int flags = 0, bool reading = true);
  // Reads until everything written to the terminal so far has been read,
  // however long the kernel takes to hand it on: a mark written after it
  // from the terminal's own side (the program's output path), which comes
  // after it and is taken out again. For a program that has ended or
  // stopped, so that nothing comes after the mark.
  bool read_all_written(int ms = 10000);
  // Waits until the program sleeps in a wait (poll, for a key or a pause),
  // every write it began returned: a signal then finds no write in flight,
  // which the fault handler would have to leave half done. Read from
  // /proc/PID/wchan; true at once where there is none. Reads the output
  // meanwhile unless `reading` is false (a terminal that has stopped reading).
  bool asleep_in_a_wait(int ms = 5000, bool reading = true);
  // The terminal stops reading: its buffer filled from the terminal's own
  // side until it takes no more, even a moment later. The bytes it took.
  std::size_t fill();
  // The terminal takes up to `n` bytes of the program's output.
  std::size_t take(std::size_t n);
  // The program's next write waits for a terminal that has stopped reading
  // (filled): `keys`, typed while the program waits for a key, make one
  // write longer than the terminal then takes (wrong keys at the menu, each
  // drawing it again, gathered), measured first on the terminal reading;
  // not begun, or, `half_done`, with a part of it taken. False, with the
  // failure said, where that could not be brought about. The bytes the
  // fill took: filled().
  bool stall_a_write(std::string_view keys, bool half_done);
  std::size_t filled() const { return filled_; }
  // Types `keys` and waits until the program has read them all.
  bool type_and_see_them_read(std::string_view keys, int ms = 5000);
  // What the program has written and read so far, in bytes, by every write
  // or read (as /proc/PID/io counts them).
  long long bytes_written() const { return io("wchar:"); }
  long long bytes_read() const { return io("rchar:"); }
  // `fg`: the job gets the terminal (where the shell took it) and goes on.
  void fg();
  // True when the program neither ended nor stopped so far.
  bool unchanged();
  bool running() { return !ended_ && unchanged(); }
  // Waits until the program has put the terminal into raw mode again.
  bool raw_again(int ms);
  termios settings() const;
  // As `stty` would, on the same terminal, while the program is stopped.
  void change_settings(const termios& t);
  const termios& before() const { return before_; }
  // The window made `cols` by `rows`, as a terminal's user does: the
  // program is told by SIGWINCH.
  void resize(unsigned short cols, unsigned short rows);
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // The terminal as the program's side has it (the test's own descriptor).
  int terminal() const { return slave_; }
  // The very description of the terminal that the shell hands the program
  // as its standard input, output and error, shared with them: its file
  // status flags (O_NONBLOCK) are what the shell's own reads and writes get.
  int shells_description() const { return shared_; }

 private:
  void drain();
  long long io(std::string_view field) const;
  bool next_status(int& status);

  pid_t shell_ = -1;
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int shared_ = -1;
  int input_ = -1;
  int report_ = -1;
  int command_ = -1;  // to the stand-in for the shell
  bool shell_takes_the_terminal_ = false;
  std::size_t filled_ = 0;
  bool ended_ = false;
  termios before_{};
  std::string output_;
};

bool exited_with(int status, int code);
bool ended_by(int status, int sig);

// Runs the binary with the given descriptors as its standard input and
// output (-1: closed), standard error into a pipe the test reads.
struct Ran {
  pid_t pid = -1;
  int err = -1;
};
// With `max_files`, no more descriptors than that are allowed (RLIMIT_NOFILE),
// `busy` of them taken from the start (by /dev/null).
Ran start(int in_fd, int out_fd, bool close_err, const std::vector<const char*>& args = {},
          const char* lang = kUtf8, int max_files = -1, int busy = 0);

// Waits up to `ms` for the program to end; kills it when it does not.
int finish(const Ran& r, int ms, std::string* err = nullptr);

// What the program wrote, and how it ended, when run on pipes.
struct Result {
  int status;
  std::string out, err;
};
// Runs the binary with `args`, standard input closed, output to `out_fd`
// (-1: a pipe, collected; -2: closed).
Result run_with(const std::vector<const char*>& args, int out_fd = -1, const char* lang = kUtf8);
// Keys from a pipe, all there from the start; the output and the exit status.
Result piped(std::string_view keys, const std::vector<const char*>& args = {}, const char* lang = kUtf8);

// Bytes as C would write them, for a message.
std::string printable(std::string_view bytes);
// A whole stream as the terminal received it: valid UTF-8, in which every
// ESC begins a whole control sequence (ESC [, parameters, one final
// letter). Returns what is wrong, or nothing.
std::string malformed(std::string_view s);

}  // namespace kettochi::testing
