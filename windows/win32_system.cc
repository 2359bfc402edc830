#include "windows/win32_system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kettochi::windows {

static_assert(mode::kProcessedInput == ENABLE_PROCESSED_INPUT);
static_assert(mode::kLineInput == ENABLE_LINE_INPUT);
static_assert(mode::kEchoInput == ENABLE_ECHO_INPUT);
static_assert(mode::kWindowInput == ENABLE_WINDOW_INPUT);
static_assert(mode::kMouseInput == ENABLE_MOUSE_INPUT);
static_assert(mode::kVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(mode::kProcessedOutput == ENABLE_PROCESSED_OUTPUT);
static_assert(mode::kWrapAtEolOutput == ENABLE_WRAP_AT_EOL_OUTPUT);
static_assert(mode::kVirtualTerminalProcessing == ENABLE_VIRTUAL_TERMINAL_PROCESSING);
static_assert(mode::kDisableNewlineAutoReturn == DISABLE_NEWLINE_AUTO_RETURN);
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

constexpr DWORD kFirstReadMilliseconds = 50;

std::atomic<ControlHandler*> g_handler{nullptr};

// On a thread the system starts for the event.
BOOL WINAPI on_control_event(DWORD type) {
  Control event;
  switch (type) {
    case CTRL_C_EVENT: event = Control::kCtrlC; break;
    case CTRL_BREAK_EVENT: event = Control::kBreak; break;
    case CTRL_CLOSE_EVENT: event = Control::kClose; break;
    case CTRL_LOGOFF_EVENT: event = Control::kLogoff; break;
    case CTRL_SHUTDOWN_EVENT: event = Control::kShutdown; break;
    default: return FALSE;
  }
  ControlHandler* handler = g_handler.load();
  if (!handler) return FALSE;
  handler->on_control(event);
  // For these the system ends the process as soon as the handler returns:
  // the handler waits instead, while the program puts the console back and
  // ends by itself, with 0 (or the system ends it after its grace time).
  if (event == Control::kClose || event == Control::kLogoff || event == Control::kShutdown) Sleep(INFINITE);
  return TRUE;
}

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// Standard input when it is a pipe or a file: a thread reads it, so that
// the program can take in what has come without waiting (neither Windows'
// anonymous pipes nor wine's offer that), and a wait for input also wakes
// for Ctrl-C. It keeps at most kRoom bytes that the program has not taken.
// Shared with the thread, which may outlive the system (it stays in
// ReadFile until the process ends).
struct PipeReader {
  static constexpr std::size_t kRoom = 1 << 16;
  HANDLE in;
  HANDLE ready;       // set while there are bytes or the input has ended
  HANDLE first_read;  // set once the first ReadFile has returned
  std::mutex lock;
  std::condition_variable room;
  std::string bytes;
  bool ended = false;

  explicit PipeReader(HANDLE h)
      : in(h),
        ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        first_read(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PipeReader() {
    CloseHandle(ready);
    CloseHandle(first_read);
  }

  void run() {
    char buf[4096];
    while (true) {
      {
        std::unique_lock<std::mutex> l(lock);
        room.wait(l, [&] { return bytes.size() < kRoom; });
      }
      DWORD got = 0;
      const bool ok = in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, buf, sizeof buf, &got, nullptr);
      std::lock_guard<std::mutex> l(lock);
      if (!ok || got == 0) ended = true;  // the end of the input, or a read error
      else bytes.append(buf, got);
      SetEvent(ready);
      SetEvent(first_read);
      if (ended) return;
    }
  }
};

class Win32System final : public System {
 public:
  Win32System()
      : in_(GetStdHandle(STD_INPUT_HANDLE)),
        out_(GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(GetStdHandle(STD_ERROR_HANDLE)),
        wake_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        console_in_(is_console(in_)),
        console_out_(is_console(out_)) {
    timeBeginPeriod(1);
    if (!console_in_) {
      reader_ = std::make_shared<PipeReader>(in_);
      std::thread([r = reader_] { r->run(); }).detach();
      // Keys already in the pipe or the file when the program starts are
      // there before its first byte, as for the POSIX host, which reads
      // them without waiting: the program waits for the thread's first
      // read (at most this long), unless the pipe is empty.
      DWORD waiting = 0;
      const bool empty_pipe = GetFileType(in_) == FILE_TYPE_PIPE &&
                              PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0;
      if (!empty_pipe) WaitForSingleObject(reader_->first_read, kFirstReadMilliseconds);
    }
  }
  ~Win32System() override {
    timeEndPeriod(1);
    set_control_handler(nullptr);
    CloseHandle(wake_);
  }

  std::optional<std::uint32_t> input_mode() override { return mode_of(in_, console_in_); }
  std::optional<std::uint32_t> output_mode() override { return mode_of(out_, console_out_); }
  bool set_input_mode(std::uint32_t m) override { return console_in_ && SetConsoleMode(in_, m); }
  bool set_output_mode(std::uint32_t m) override { return console_out_ && SetConsoleMode(out_, m); }
  std::uint32_t output_code_page() override { return GetConsoleOutputCP(); }
  bool set_output_code_page(std::uint32_t cp) override { return SetConsoleOutputCP(cp); }

  std::optional<Screen> screen() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!console_out_ || !GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
    return Screen{{info.dwSize.X, info.dwSize.Y},
                  {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1}};
  }
  bool set_buffer_size(Size s) override {
    return SetConsoleScreenBufferSize(out_, COORD{static_cast<SHORT>(s.columns), static_cast<SHORT>(s.rows)});
  }
  bool set_window_size(Size s) override {
    const SMALL_RECT r{0, 0, static_cast<SHORT>(s.columns - 1), static_cast<SHORT>(s.rows - 1)};
    return SetConsoleWindowInfo(out_, TRUE, &r);
  }
  std::u16string title() override {
    wchar_t buf[1024];
    const DWORD n = GetConsoleTitleW(buf, 1024);
    return {reinterpret_cast<const char16_t*>(buf), std::min<DWORD>(n, 1023)};
  }
  bool set_title(std::u16string_view t) override {
    const std::wstring w(t.begin(), t.end());
    return SetConsoleTitleW(w.c_str());
  }
  int processes_on_console() override {
    DWORD list[4];
    return static_cast<int>(GetConsoleProcessList(list, 4));
  }
  void flush_input() override {
    if (console_in_) FlushConsoleInputBuffer(in_);
  }

  void set_control_handler(ControlHandler* handler) override {
    if (handler) {
      g_handler.store(handler);
      if (!handling_) handling_ = SetConsoleCtrlHandler(on_control_event, TRUE);
    } else if (handling_) {
      SetConsoleCtrlHandler(on_control_event, FALSE);
      handling_ = false;
      g_handler.store(nullptr);
    }
  }

  Written write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD put = 0;
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(out_, bytes.data(), n, &put, nullptr)) {
        const DWORD e = GetLastError();
        // A pipe whose reader went away: ERROR_NO_DATA on Windows, and
        // ERROR_PIPE_NOT_CONNECTED under wine.
        const bool gone = e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED;
        return gone ? Written::kGone : Written::kFailed;
      }
      bytes.remove_prefix(put);
    }
    return Written::kDone;
  }

  void report(std::u16string_view message) override {
    const std::wstring w(message.begin(), message.end());
    DWORD put;
    if (is_console(err_)) {
      WriteConsoleW(err_, w.data(), static_cast<DWORD>(w.size()), &put, nullptr);
      return;
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), utf8.data(), n, nullptr, nullptr);
    WriteFile(err_, utf8.data(), static_cast<DWORD>(utf8.size()), &put, nullptr);
  }

  Woken wait(bool for_input, int milliseconds) override {
    HANDLE handles[2] = {wake_, nullptr};
    DWORD count = 1;
    if (for_input) handles[count++] = console_in_ ? in_ : reader_->ready;
    const DWORD r = WaitForMultipleObjects(count, handles, FALSE, milliseconds < 0 ? INFINITE : DWORD(milliseconds));
    if (r == WAIT_OBJECT_0) return Woken::kWake;
    if (r == WAIT_OBJECT_0 + 1) return Woken::kInput;
    if (r == WAIT_FAILED) Sleep(10);  // not a loop at full speed
    return Woken::kTimeout;
  }
  void wake() override { SetEvent(wake_); }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }

  std::size_t read_keys(std::span<KeyEvent> keys) override {
    DWORD waiting = 0;
    if (!console_in_ || !GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) return 0;
    INPUT_RECORD records[32];
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>({waiting, std::size(records), keys.size()}));
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, want, &got)) return 0;
    std::size_t n = 0;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      keys[n++] = {k.bKeyDown != FALSE, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar), k.wRepeatCount};
    }
    return n;
  }

  std::size_t read_bytes(std::span<char> out) override {
    if (!reader_) return 0;
    PipeReader& r = *reader_;
    std::lock_guard<std::mutex> l(r.lock);
    const std::size_t n = std::min(out.size(), r.bytes.size());
    std::copy_n(r.bytes.begin(), n, out.begin());
    r.bytes.erase(0, n);
    if (r.bytes.empty() && !r.ended) ResetEvent(r.ready);
    r.room.notify_one();
    return n;
  }
  bool input_ended() override {
    if (!reader_) return false;
    std::lock_guard<std::mutex> l(reader_->lock);
    return reader_->ended && reader_->bytes.empty();
  }

 private:
  static std::optional<std::uint32_t> mode_of(HANDLE h, bool console) {
    DWORD m;
    if (!console || !GetConsoleMode(h, &m)) return std::nullopt;
    return m;
  }

  HANDLE in_, out_, err_;
  HANDLE wake_;
  bool console_in_, console_out_;
  bool handling_ = false;
  std::shared_ptr<PipeReader> reader_;
};

}  // namespace

std::unique_ptr<System> make_win32_system() { return std::make_unique<Win32System>(); }

terminal::Language user_language() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? terminal::Language::kJapanese
                                                                     : terminal::Language::kEnglish;
}

terminal::Encoding printed_encoding(terminal::Encoding other, bool& console_knows_japanese) {
  console_knows_japanese = true;
  if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return other;
  switch (GetConsoleOutputCP()) {
    case kShiftJisCodePage:
      return terminal::Encoding::kShiftJis;
    case kEucJpCodePage:
      return terminal::Encoding::kEucJp;
    case kUtf8CodePage:
      return terminal::Encoding::kUtf8;
    default:
      console_knows_japanese = false;
      return other;
  }
}

}  // namespace kettochi::windows
