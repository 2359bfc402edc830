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
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "terminal/terminal.h"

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

std::atomic<ControlHandler*> g_handler{nullptr};
// Control events being told to the handler: a handler taken away
// (set_control_handler(nullptr), before its host goes) is not called any
// more once this is 0 again.
std::atomic<int> g_telling{0};

}  // namespace

// On a thread the system starts for the event.
int control_event(unsigned long type) {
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

namespace {

BOOL WINAPI on_control_event(DWORD type) { return control_event(type); }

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

// The output code page of the process's console, when it has one (its
// standard handles may all be pipes or files).
std::optional<UINT> console_code_page() {
  const UINT cp = GetConsoleOutputCP();
  if (cp == 0) return std::nullopt;
  return cp;
}

// `text` in code page `cp`, or nothing where the code page has no place
// for one of its characters.
std::optional<std::string> encoded(std::wstring_view text, UINT cp) {
  if (text.empty()) return std::string();
  const bool utf8 = cp == CP_UTF8;
  // UTF-8 takes no default character and no flags; it encodes everything.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* asked = utf8 ? nullptr : &defaulted;
  const int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, asked);
  if (n <= 0 || defaulted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, asked);
  if (defaulted) return std::nullopt;
  return bytes;
}

// Whether words printed to a pipe or a file can be read in the language
// they are in: in the console's code page where the process has a console
// (a reader such as `more` reads them in it), and in UTF-8 without one.
bool shows(std::wstring_view text) {
  const auto cp = console_code_page();
  return !cp || encoded(text, *cp).has_value();
}

bool write_all(HANDLE h, std::string_view bytes) {
  DWORD put = 0;
  for (std::size_t done = 0; done < bytes.size(); done += put) {
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) || put == 0)
      return false;
  }
  return true;
}

// Words for the user on standard error, as the usage goes to standard
// output: the console's wide call for a console; to a pipe or a file, in
// the console's code page where the process has one (a line it has no
// place for left out: the program's messages say each thing in English
// too), else UTF-8.
void write_error(std::u16string_view message) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring w(message.begin(), message.end());
  DWORD put;
  if (is_console(err)) {
    WriteConsoleW(err, w.data(), static_cast<DWORD>(w.size()), &put, nullptr);
    return;
  }
  const UINT cp = console_code_page().value_or(CP_UTF8);
  std::string bytes;
  for (std::size_t at = 0; at < w.size();) {
    const std::size_t end = std::min(w.find(L'\n', at), w.size() - 1) + 1;
    if (const auto line = encoded(std::wstring_view(w).substr(at, end - at), cp)) bytes += *line;
    at = end;
  }
  write_all(err, bytes);
}

// The system's words for `error`, in `language` (0: the user's), without
// the line end they come with; empty where the system has none.
std::u16string system_words(DWORD error, DWORD language) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string words = n && text ? std::u16string(reinterpret_cast<const char16_t*>(text), n) : u"";
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == u'\r' || words.back() == u'\n' || words.back() == u' ')) words.pop_back();
  return words;
}

// Why a write failed, in the user's language where standard error can show
// it, else in English; the error's number where the system has no words.
std::u16string system_message(DWORD error) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  std::u16string words = system_words(error, 0);
  if (!words.empty() && !is_console(err) && !shows(std::wstring(words.begin(), words.end())))
    words = system_words(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (words.empty()) {
    const std::string number = std::to_string(error);
    words = u"error " + std::u16string(number.begin(), number.end());
  }
  return words;
}

// The line that says standard output failed, and why, for standard error.
std::u16string failure_line(DWORD error) {
  const std::u16string reason = system_message(error);
  const std::wstring wide_reason(reason.begin(), reason.end());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide_reason.data(), static_cast<int>(wide_reason.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide_reason.data(), static_cast<int>(wide_reason.size()), utf8.data(), n, nullptr,
                      nullptr);
  std::u16string line;
  for (const wchar_t c : wide(terminal::output_failure(utf8))) {
    if (c == L'\n') line += u'\r';
    line += static_cast<char16_t>(c);
  }
  return line;
}

// Standard input when it is a pipe or a file: a thread reads it, so that
// the program can take in what has come without waiting (neither Windows'
// anonymous pipes nor wine's can be read without waiting, nor overlapped
// once inherited), and a wait for input also wakes for Ctrl-C. It reads
// only as far as the program has room for, so that what the program does
// not take stays in the input, as on Linux; the end of the input comes
// after every byte before it. At the program's end the thread is stopped:
// a read it is in is cancelled, and it is joined. Where a read cannot be
// cancelled (wine's pipes), the thread is left in it, and never ends by
// itself (a thread that ends while the process exits can be cut off holding
// a lock of the loader, which the exit then waits for forever; in a wait it
// holds none); whatever that read brings is the program's no more.
struct PipeReader {
  HANDLE in;
  HANDLE ready;  // set while there are bytes or the input has ended
  HANDLE thread = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  std::size_t asked = 0;  // what the program has room for beyond the bytes held
  std::string bytes;
  bool ended = false;
  bool reading = false;
  bool closing = false;  // the program is past its way out
  bool stopped = false;
  bool release = false;  // the thread may end: it is being joined

  explicit PipeReader(HANDLE h) : in(h), ready(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PipeReader() {
    CloseHandle(ready);
    if (thread) CloseHandle(thread);
  }

  void run() {
    char buf[4096];
    std::unique_lock<std::mutex> l(lock);
    // Its own handle, for a read to be cancelled.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    while (true) {
      changed.wait(l, [&] { return closing || (asked > 0 && !ended); });
      if (closing) break;
      const DWORD n = static_cast<DWORD>(std::min(asked, sizeof buf));
      reading = true;
      l.unlock();
      DWORD got = 0;
      const bool ok = in != nullptr && in != INVALID_HANDLE_VALUE && ReadFile(in, buf, n, &got, nullptr);
      l.lock();
      reading = false;
      if (closing) break;
      if (!ok || got == 0) {
        ended = true;  // the end of the input, or a read error
      } else {
        bytes.append(buf, got);
        asked -= std::min<std::size_t>(asked, got);
      }
      SetEvent(ready);
    }
    stopped = true;
    changed.notify_all();
    changed.wait(l, [&] { return release; });
  }

  // The program has room for `room` more bytes.
  void want(std::size_t room) {
    std::lock_guard<std::mutex> l(lock);
    asked = room > bytes.size() ? room - bytes.size() : 0;
    if (asked > 0) changed.notify_all();
  }

  std::size_t take(std::span<char> out) {
    std::lock_guard<std::mutex> l(lock);
    const std::size_t n = std::min(out.size(), bytes.size());
    std::copy_n(bytes.begin(), n, out.begin());
    bytes.erase(0, n);
    if (bytes.empty() && !ended) ResetEvent(ready);
    return n;
  }

  // Whether the thread stopped, and may be joined.
  bool stop() {
    std::unique_lock<std::mutex> l(lock);
    closing = true;
    changed.notify_all();
    // A read the thread is in, cancelled; tried again in case the thread
    // had not yet begun it.
    bool cancelled = false;
    for (int tries = 0; reading && !cancelled && tries < 3; ++tries) {
      l.unlock();
      cancelled = CancelSynchronousIo(thread);
      if (!cancelled) Sleep(1);
      l.lock();
    }
    // A read that could not be cancelled goes on: the thread is left in it.
    if (reading && !cancelled) return false;
    if (!changed.wait_for(l, std::chrono::seconds(1), [&] { return stopped; })) return false;
    release = true;
    changed.notify_all();
    return true;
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
      reader_thread_ = std::thread([r = reader_] { r->run(); });
      // The program has room for a whole queue of keys before it asks: its
      // first read begins now.
      first_read_ = std::chrono::steady_clock::now();
      reader_->want(terminal::KeyQueue::kRoom);
      // Keys already in the pipe or the file when the program starts are
      // there at its first look, as for the POSIX host, which reads them
      // without waiting; an empty pipe (where the pipe can say so) is not
      // waited for.
      DWORD waiting = 0;
      const bool empty_pipe = GetFileType(in_) == FILE_TYPE_PIPE &&
                              PeekNamedPipe(in_, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0;
      first_look_due_ = !empty_pipe;
    }
  }
  ~Win32System() override {
    if (reader_) {
      if (reader_->stop()) {
        reader_thread_.join();
      } else {
        reader_thread_.detach();
      }
    }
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
        last_error_ = e;
        // A pipe whose reader went away: ERROR_NO_DATA on Windows, and
        // ERROR_PIPE_NOT_CONNECTED under wine.
        const bool gone = e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED;
        return gone ? Written::kGone : Written::kFailed;
      }
      bytes.remove_prefix(put);
    }
    return Written::kDone;
  }

  std::u16string failure_reason() override { return system_message(last_error_); }
  void report(std::u16string_view message) override { write_error(message); }

  Woken wait(bool for_input, int milliseconds) override {
    if (for_input && first_look_due_) {
      // The first read, which began at the start, has this long at most to
      // bring what was in the input then (where the pipe cannot say whether
      // it holds any: wine's pipes from Linux answer no PeekNamedPipe).
      first_look_due_ = false;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(first_read_ + kFirstRead -
                                                                      std::chrono::steady_clock::now())
                            .count();
      if (left > 0 && milliseconds >= 0 && milliseconds < left) milliseconds = static_cast<int>(left);
      if (left > 0 && milliseconds == static_cast<int>(left)) {
        HANDLE first[2] = {wake_, reader_->ready};
        const DWORD r = WaitForMultipleObjects(2, first, FALSE, DWORD(left));
        if (r == WAIT_OBJECT_0) return Woken::kWake;
        if (r == WAIT_OBJECT_0 + 1) return Woken::kInput;
        return Woken::kTimeout;
      }
    }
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
    DWORD left = 0;
    if (GetNumberOfConsoleInputEvents(in_, &left)) input.left = left;
    return input;
  }

  void want_input(std::size_t room) override {
    if (reader_) reader_->want(room);
  }

  std::size_t read_bytes(std::span<char> out) override { return reader_ ? reader_->take(out) : 0; }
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
  DWORD last_error_ = 0;
  // How long the first read of a pipe or a file may take to be there at the
  // program's first look: far longer than a read of what is there takes.
  static constexpr std::chrono::milliseconds kFirstRead{10};
  std::chrono::steady_clock::time_point first_read_{};
  bool first_look_due_ = false;
  std::shared_ptr<PipeReader> reader_;
  std::thread reader_thread_;
};

}  // namespace

std::unique_ptr<System> make_win32_system() { return std::make_unique<Win32System>(); }

terminal::Language user_language() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? terminal::Language::kJapanese
                                                                     : terminal::Language::kEnglish;
}

bool output_shows(std::string_view utf8) {
  const auto cp = console_code_page();
  return !cp || encoded(wide(utf8), *cp).has_value();
}

int print_answer(std::string_view utf8, std::string_view without_console) {
  const auto crlf = [](std::string_view text) {
    std::string lines;
    for (const char c : text) {
      if (c == '\n') lines += '\r';
      lines += c;
    }
    return lines;
  };
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool ok = true;
  DWORD put = 0;
  if (is_console(out)) {
    // Whatever the console's code page: its narrow output would read UTF-8
    // in that code page.
    const std::wstring w = wide(crlf(utf8));
    for (std::size_t done = 0; ok && done < w.size(); done += put) {
      ok = WriteConsoleW(out, w.data() + done, static_cast<DWORD>(w.size() - done), &put, nullptr) && put > 0;
    }
  } else if (const auto cp = console_code_page()) {
    // To a pipe or a file, in the code page its reader in the console reads
    // (`kettochi -h | more`).
    const auto bytes = encoded(wide(crlf(utf8)), *cp);
    ok = write_all(out, bytes ? *bytes : crlf(without_console));
  } else {
    ok = write_all(out, crlf(without_console));
  }
  if (ok) return 0;
  write_error(failure_line(GetLastError()));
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
