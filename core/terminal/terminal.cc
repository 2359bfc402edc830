#include "terminal/terminal.h"

#include <algorithm>

namespace kettochi::terminal {

bool KeyQueue::push(std::uint8_t key) {
  if (count_ == kRoom) return false;
  keys_[(first_ + count_) % kRoom] = key;
  ++count_;
  return true;
}

std::optional<std::uint8_t> KeyQueue::pop() {
  if (count_ == 0) return std::nullopt;
  const std::uint8_t key = keys_[first_];
  first_ = (first_ + 1) % kRoom;
  --count_;
  return key;
}

namespace {

constexpr std::string_view kPasteOn = "\x1b[?2004h";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
// Below the console's 25 rows (or at the bottom of a shorter window): the
// cursor to row 25, then a new line there.
constexpr std::string_view kFreshLine = "\x1b[25;1H\r\n";

// One line of the size notice, in the host's encoding, cut at the window's
// width (never wrapped): its pieces go in while they fit, each character as
// wide as a terminal shows it (the notice's own are ASCII or full-width).
class NoticeLine {
 public:
  NoticeLine(Encoding host, int width, std::string& out) : host_(host), left_(width), out_(out) {}
  ~NoticeLine() { out_ += "\r\n"; }
  NoticeLine(const NoticeLine&) = delete;
  NoticeLine& operator=(const NoticeLine&) = delete;

  NoticeLine& operator<<(std::u8string_view text) {
    while (!text.empty()) {
      const auto lead = static_cast<unsigned char>(text[0]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const int width = lead < 0x80 ? 1 : 2;
      if (left_ < width) {
        left_ = 0;
        return *this;
      }
      append_text(host_, text.substr(0, length), out_);
      left_ -= width;
      text.remove_prefix(std::min(length, text.size()));
    }
    return *this;
  }
  NoticeLine& operator<<(int n) {
    int count = 1;
    for (int rest = n / 10; rest > 0; rest /= 10) ++count;
    // Whole or not at all: a number cut short would say another size.
    if (left_ < count) {
      left_ = 0;
      return *this;
    }
    left_ -= count;
    append_number(out_, n);
    return *this;
  }

 private:
  Encoding host_;
  int left_;
  std::string& out_;
};

// The size notice, in the host's encoding and its own rendition, at the top
// of a cleared screen, in Japanese and in English, each line ended by CR LF
// and cut at the window's width. Both languages stay on the screen however
// few its rows: the whole notice where it fits (12 rows, the last for the
// cursor), else a shorter one of three lines each (8 rows with the blank
// line between, 7 without), else as many of those lines of each as the
// rows allow, the most needed first.
void append_notice(Encoding host, WindowSize has, bool going_on, std::string& out) {
  const int width = has.columns > 0 ? has.columns : 1 << 20;
  const int rows = has.rows > 0 ? has.rows : 1 << 20;
  const auto line = [&] { return NoticeLine(host, width, out); };
  const int need_columns = kScreensNeed.columns, need_rows = kScreensNeed.rows;
  out += Translation::kHostReset;
  out += "\x1b[2J\x1b[1;1H";
  if (rows >= 12) {
    line() << u8"端末の画面が小さすぎます。";
    line() << u8"いまは横 " << has.columns << u8" 桁、縦 " << has.rows << u8" 行です。";
    line() << u8"表示には横 " << need_columns << u8" 桁、縦 " << need_rows << u8" 行が必要です。";
    line() << (going_on ? u8"画面を広げると続きます。" : u8"画面を広げると始まります。");
    line() << (going_on ? u8"リターンキーで、このまま続けます。" : u8"リターンキーで、このまま始めます。");
    line();
    line() << u8"The terminal is too small.";
    line() << u8"It is " << has.columns << u8" columns by " << has.rows << u8" rows;";
    line() << u8"kettochi needs " << need_columns << u8" columns by " << need_rows << u8" rows.";
    line() << (going_on ? u8"It goes on as soon as the window is larger," : u8"It starts as soon as the window is larger,");
    line() << u8"or at Return as it is.";
    return;
  }
  // Of each language's lines, the heading goes in always, then what to do,
  // then the sizes.
  const int lines = rows >= 7 ? 6 : std::max(rows - 1, 2);
  const int japanese = (lines + 1) / 2, english = lines / 2;
  const auto say = [&](int lines, bool in_japanese) {
    if (in_japanese) {
      line() << u8"端末の画面が小さすぎます。";
      if (lines >= 3)
        line() << u8"いまは横 " << has.columns << u8" 桁、縦 " << has.rows << u8" 行です。横 " << need_columns
               << u8" 桁、縦 " << need_rows << u8" 行が必要です。";
      if (lines >= 2) line() << (going_on ? u8"広げるか、リターンキーで続きます。" : u8"広げるか、リターンキーで始まります。");
    } else {
      line() << u8"The terminal is too small.";
      if (lines >= 3)
        line() << u8"It is " << has.columns << u8" columns by " << has.rows << u8" rows, not " << need_columns
               << u8" by " << need_rows << u8".";
      if (lines >= 2)
        line() << (going_on ? u8"It goes on when larger, or at Return." : u8"It starts when larger, or at Return.");
    }
  };
  say(japanese, true);
  if (rows >= 8) line();
  say(english, false);
}

}  // namespace

void FixedBytes::append(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kRoom - size_);
  std::copy_n(bytes.data(), n, bytes_.data() + size_);
  size_ += n;
}

Terminal::Terminal(Encoding encoding, HostOutput& host, Mode mode, Display display, HostKind kind, Sending sending)
    : encoding_(encoding),
      mode_(mode),
      kind_(kind),
      host_(host),
      paste_(mode == Mode::kTranslated && kind == HostKind::kTerminal),
      translation_(encoding, display),
      decoder_(encoding),
      sending_(sending) {
  out_.reserve(kBufferRoom);
  // Every way out, in one place.
  way_out_.append(Translation::kHostReset);
  if (!translates()) {
    way_out_.append("\x1b");
    way_out_.append(console::kRestoreText);
  } else {
    suspend_.append(Translation::kHostReset);
  }
  if (paste_) {
    way_out_.append(kPasteOff);
    suspend_.append(kPasteOff);
  }
  if (kind_ != HostKind::kStream) {
    way_out_.append(kFreshLine);
    if (translates()) suspend_.append(kFreshLine);
  }
}

void Terminal::start(WindowSize size) {
  if (paste_) {
    out_ += kPasteOn;
    sent();
  }
  size_ = size;
  if (too_small(size)) show_notice();
}

bool Terminal::send(std::string_view bytes) {
  if (gone_) return false;
  if (bytes.empty()) return true;
  if (!host_.write(bytes)) gone_ = true;
  return !gone_;
}

bool Terminal::flush() {
  if (translates()) translation_.settle(out_);
  const bool ok = send(out_);
  out_.clear();
  return ok;
}

bool Terminal::sent() { return sending_ == Sending::kGathered ? !gone_ : flush(); }

void Terminal::make_room() {
  if (out_.size() > kGatherRoom) flush();
}

bool Terminal::write(std::string_view bytes) {
  if (gone_) return false;
  wrote_ = true;
  make_room();
  if (!translates()) {
    if (sending_ == Sending::kAtOnce) return send(bytes);
    if (bytes.size() > kGatherRoom) {
      flush();
      return send(bytes);
    }
    out_ += bytes;
    return sent();
  }
  translation_.feed(bytes, out_);
  return sent();
}

bool Terminal::too_small(WindowSize size) const {
  return translates() && kind_ != HostKind::kStream && !fits(size) && !anyway_;
}

void Terminal::show_notice() {
  held_ = true;
  if (script_interrupted_ && keys_.size() == 1) {
    // A script's Ctrl-C with no key before it: the end, at once.
    keys_.pop();
    interrupted_ = true;
  }
  noticed_ = true;
  repaint_due_ = false;
  make_room();
  if (translates()) translation_.settle(out_);  // owed to the screen the notice replaces
  append_notice(encoding_, size_, wrote_, out_);
  sent();
}

void Terminal::repaint() {
  repaint_due_ = false;
  if (!translates() || !wrote_ || gone_) return;
  make_room();
  translation_.repaint(out_);
  sent();
}

void Terminal::resumed(WindowSize size) {
  if (paste_) {
    make_room();
    out_ += kPasteOn;
    sent();
  }
  resized(size);
}

void Terminal::resized(WindowSize size) {
  size_ = size;
  if (fits(size)) anyway_ = false;
  if (too_small(size)) return show_notice();
  held_ = false;
  repaint();
}

void Terminal::refresh() {
  if (repaint_due_) repaint();
}

namespace {
// A script's Ctrl-C in the queue of keys, where no other key is byte 3.
constexpr std::uint8_t kInterruptKey = 3;
}  // namespace

void Terminal::typed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (interrupted_ || script_interrupted_) return;
    if (b == kInterruptKey) {
      // A script's waits its turn behind the keys before it.
      if (script_ && !(held_ && keys_.empty())) {
        queue(kInterruptKey);
        script_interrupted_ = true;
      } else {
        interrupted_ = true;
      }
      return;
    }
    if (!translates()) {
      queue(b);
      continue;
    }
    for (auto key = decoder_.feed(b); key; key = decoder_.more()) key_typed(*key);
  }
}

void Terminal::typing_paused() {
  decoder_.paused();
  while (const auto key = decoder_.more()) key_typed(*key);
}

void Terminal::queue(std::uint8_t key) {
  if (!keys_.push(key)) ++keys_dropped_;
}

void Terminal::key_typed(std::uint8_t key) {
  // A script's keys wait in the queue while the notice holds; a keyboard's
  // are no answer to it, but for its Return.
  if (!held_ || script_) {
    queue(key);
  } else if (key == console::kReturn) {
    // Go on at this size: the screen is painted again, in the window as
    // it is, at the next step.
    held_ = false;
    anyway_ = true;
    repaint_due_ = true;
  }
}

std::optional<std::uint8_t> Terminal::take_key() {
  const auto key = keys_.pop();
  if (key != kInterruptKey) return key;
  // A script's Ctrl-C, come to at a read: the screen it came to goes out
  // whole before the end, as it would have without the gathering.
  flush();
  interrupted_ = true;
  return std::nullopt;
}

void Terminal::finish() {
  if (finished_) return;
  finished_ = true;
  make_room();
  if (translates()) translation_.settle(out_);
  if (wrote_ || noticed_) {
    out_ += way_out();
  } else if (paste_) {
    out_ += kPasteOff;
  }
  flush();
}

}  // namespace kettochi::terminal
