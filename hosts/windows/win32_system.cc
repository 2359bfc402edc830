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
static_assert(mode::kInsertMode == ENABLE_INSERT_MODE);
static_assert(mode::kQuickEditMode == ENABLE_QUICK_EDIT_MODE);
static_assert(mode::kExtendedFlags == ENABLE_EXTENDED_FLAGS);
static_assert(mode::kVirtualTerminalInput == ENABLE_VIRTUAL_TERMINAL_INPUT);
static_assert(mode::kProcessedOutput == ENABLE_PROCESSED_OUTPUT);
static_assert(mode::kWrapAtEolOutput == ENABLE_WRAP_AT_EOL_OUTPUT);
static_assert(mode::kVirtualTerminalProcessing == ENABLE_VIRTUAL_TERMINAL_PROCESSING);
static_assert(mode::kDisableNewlineAutoReturn == DISABLE_NEWLINE_AUTO_RETURN);
static_assert(key_state::kRightAlt == RIGHT_ALT_PRESSED);
static_assert(key_state::kLeftAlt == LEFT_ALT_PRESSED);
static_assert(key_state::kRightCtrl == RIGHT_CTRL_PRESSED);
static_assert(key_state::kLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(key_state::kShift == SHIFT_PRESSED);
static_assert(key_state::kNumLock == NUMLOCK_ON);
static_assert(key_state::kScrollLock == SCROLLLOCK_ON);
static_assert(key_state::kCapsLock == CAPSLOCK_ON);
static_assert(key_state::kEnhancedKey == ENHANCED_KEY);
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

constexpr DWORD kFirstReadMilliseconds = 50;

std::atomic<ControlHandler*> g_handler{nullptr};
// Control events being told to the handler: a handler taken away
// (set_control_handler(nullptr), before its host goes) is not called any
// more once this is 0 again.
std::atomic<int> g_telling{0};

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
  g_telling.fetch_add(1);
  ControlHandler* handler = g_handler.load();
  if (handler) handler->on_control(event);
  g_telling.fetch_sub(1);
  if (!handler) return FALSE;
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

std::wstring wide(std::string_view utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// A message for the user on standard error: the console's wide call for a
// console, UTF-8 for a pipe or a file.
void write_error(std::u16string_view message) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring w(message.begin(), message.end());
  DWORD put;
  if (is_console(err)) {
    WriteConsoleW(err, w.data(), static_cast<DWORD>(w.size()), &put, nullptr);
    return;
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), utf8.data(), n, nullptr, nullptr);
  WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &put, nullptr);
}

// The system's words for `error`, in the user's language, without the line
// end it comes with.
std::u16string system_message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string words = n && text ? std::u16string(reinterpret_cast<const char16_t*>(text), n) : u"";
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == u'\r' || words.back() == u'\n' || words.back() == u' ')) words.pop_back();
  if (words.empty()) {
    const std::string number = std::to_string(error);
    words = u"error " + std::u16string(number.begin(), number.end());
  }
  return words;
}

// Standard input when it is a pipe or a file: a thread reads it, so that
// the program can take in what has come without waiting (neither Windows'
// anonymous pipes nor wine's offer that), and a wait for input also wakes
// for Ctrl-C. It keeps at most kRoom bytes that the program has not taken.
// Shared with the thread, which outlives the system: it stays in ReadFile,
// or once the input has ended in a wait, until the process ends. It never
// ends by itself: a thread that ends while the process exits can be cut off
// holding a lock of the loader or of the thread library, which the exit
// then waits for forever; in a wait it holds none.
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
      if (ended) break;
    }
    Sleep(INFINITE);
  }
};

class Win32System final : public System {
 public:
  Win32System()
      : in_(GetStdHandle(STD_INPUT_HANDLE)),
        out_(GetStdHandle(STD_OUTPUT_HANDLE)),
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
  std::optional<Font> font() override {
    CONSOLE_FONT_INFOEX info{};
    info.cbSize = sizeof info;
    if (!console_out_ || !GetCurrentConsoleFontEx(out_, FALSE, &info)) return std::nullopt;
    return Font{std::u16string(reinterpret_cast<const char16_t*>(info.FaceName)),
                {info.dwFontSize.X, info.dwFontSize.Y},
                info.FontFamily,
                info.FontWeight};
  }
  bool set_font(const Font& font) override {
    CONSOLE_FONT_INFOEX info{};
    info.cbSize = sizeof info;
    info.dwFontSize = {0, static_cast<SHORT>(font.cell.rows)};
    info.FontFamily = font.family;
    info.FontWeight = font.weight;
    const std::size_t n = std::min<std::size_t>(font.face.size(), LF_FACESIZE - 1);
    std::copy_n(font.face.begin(), n, info.FaceName);
    return console_out_ && SetCurrentConsoleFontEx(out_, FALSE, &info);
  }
  Size largest_window() override {
    const COORD c = GetLargestConsoleWindowSize(out_);
    return {c.X, c.Y};
  }
  bool has_face(std::u16string_view face) override {
    LOGFONTW want{};
    want.lfCharSet = DEFAULT_CHARSET;
    const std::size_t n = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::copy_n(face.begin(), n, want.lfFaceName);
    const HDC screen = GetDC(nullptr);
    if (!screen) return false;
    bool found = false;
    EnumFontFamiliesExW(
        screen, &want,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM seen) -> int {
          *reinterpret_cast<bool*>(seen) = true;
          return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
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
  void process_ctrl_c() override { SetConsoleCtrlHandler(nullptr, FALSE); }
  int windows_version() override {
    // GetVersionExW answers 6.2 to a program whose manifest does not name
    // Windows 10; ntdll's RtlGetVersion tells the truth.
    using Get = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll ? reinterpret_cast<Get>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    if (!get || get(&info) != 0) return 0;
    return static_cast<int>(info.dwMajorVersion);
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
      // An event told meanwhile, on the system's thread, is told whole
      // before the handler's owner may go.
      while (g_telling.load() != 0) Sleep(0);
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

  void report(std::u16string_view message) override { write_error(message); }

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

  ConsoleInput read_input(std::span<KeyEvent> keys) override {
    DWORD waiting = 0;
    if (!console_in_ || !GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) return {};
    INPUT_RECORD records[32];
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>({waiting, std::size(records), keys.size()}));
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, want, &got)) return {};
    ConsoleInput input;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) input.buffer_resized = true;
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      keys[input.keys++] = {k.bKeyDown != FALSE, k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                            k.wRepeatCount, k.dwControlKeyState};
    }
    return input;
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

  HANDLE in_, out_;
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

bool output_is_console() { return is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

int print_answer(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool ok = true;
  DWORD put = 0;
  if (is_console(out)) {
    // Whatever the console's code page: its narrow output would read UTF-8
    // in that code page.
    const std::wstring w = wide(lines);
    for (std::size_t done = 0; ok && done < w.size(); done += put) {
      ok = WriteConsoleW(out, w.data() + done, static_cast<DWORD>(w.size() - done), &put, nullptr) && put > 0;
    }
  } else {
    for (std::size_t done = 0; ok && done < lines.size(); done += put) {
      ok = WriteFile(out, lines.data() + done, static_cast<DWORD>(lines.size() - done), &put, nullptr) && put > 0;
    }
  }
  if (ok) return 0;
  const DWORD error = GetLastError();
  write_error(u"kettochi: cannot write to standard output: " + system_message(error) + u"\r\n");
  return 1;
}

void print_error(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  const std::wstring w = wide(lines);
  write_error(std::u16string(w.begin(), w.end()));
}

}  // namespace kettochi::windows
