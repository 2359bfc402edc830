// The calls to Windows that a pipe can show, under Windows or wine: the wake
// across threads, standard input and output as pipes.
#include "windows/win32_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

namespace kettochi::windows {
namespace {

// A pipe standing in for one of the standard handles while it lives.
class StdPipe {
 public:
  explicit StdPipe(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    SetStdHandle(which, which == STD_INPUT_HANDLE ? read_ : write_);
  }
  ~StdPipe() {
    SetStdHandle(which_, saved_);
    close_write();  // a reader of the pipe sees its end first
    close_read();
  }
  void put(std::string_view bytes) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(write_, bytes.data(), DWORD(bytes.size()), &n, nullptr));
    ASSERT_EQ(n, bytes.size());
  }
  std::string take(std::size_t count) {
    std::string s(count, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(read_, s.data(), DWORD(count), &n, nullptr));
    s.resize(n);
    return s;
  }
  void close_write() {
    if (write_) CloseHandle(write_);
    write_ = nullptr;
  }
  void close_read() {
    if (read_) CloseHandle(read_);
    read_ = nullptr;
  }

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE read_ = nullptr, write_ = nullptr;
};

TEST(Win32System, AWakeFromAnotherThreadEndsAWaitWithoutLimit) {
  const auto system = make_win32_system();
  std::thread other([&] { system->wake(); });
  EXPECT_EQ(system->wait(false, -1), Woken::kWake);
  other.join();
  EXPECT_EQ(system->wait(true, -1), Woken::kWake) << "the wake stays set";
}

TEST(Win32System, AWaitRunsOutWhenNothingCame) {
  StdPipe in(STD_INPUT_HANDLE);
  const auto system = make_win32_system();
  EXPECT_EQ(system->wait(false, 1), Woken::kTimeout);
  EXPECT_EQ(system->wait(true, 1), Woken::kTimeout);
}

TEST(Win32System, StandardInputAsAPipeIsBytesThenItsEnd) {
  StdPipe in(STD_INPUT_HANDLE);
  in.put("1\r");
  const auto system = make_win32_system();
  EXPECT_FALSE(system->input_mode()) << "a pipe is no console";
  // What was in the pipe at the start is there at once, without a wait.
  std::array<char, 2> buf;
  ASSERT_EQ(system->read_bytes(buf), 2u);
  EXPECT_EQ(std::string(buf.data(), 2), "1\r");
  EXPECT_EQ(system->read_bytes(buf), 0u) << "nothing more has come";
  EXPECT_FALSE(system->input_ended());
  in.put("4");
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  ASSERT_EQ(system->read_bytes(buf), 1u);
  EXPECT_EQ(buf[0], '4');
  in.close_write();
  ASSERT_EQ(system->wait(true, -1), Woken::kInput);
  EXPECT_EQ(system->read_bytes(buf), 0u);
  EXPECT_TRUE(system->input_ended());
}

TEST(Win32System, StandardOutputAsAPipeTakesEveryByteUntilItsReaderGoes) {
  StdPipe out(STD_OUTPUT_HANDLE);
  const auto system = make_win32_system();
  EXPECT_FALSE(system->output_mode());
  EXPECT_FALSE(system->screen());
  EXPECT_EQ(system->write("\x1b[2J\xe2\x98\x86"), Written::kDone);
  EXPECT_EQ(out.take(64), "\x1b[2J\xe2\x98\x86");
  out.close_read();
  EXPECT_EQ(system->write("x"), Written::kGone);
}

}  // namespace
}  // namespace kettochi::windows
