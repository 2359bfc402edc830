#include "terminal/typed_keys.h"

#include <string_view>

#include "console/charset.h"
#include "console/console.h"

namespace kettochi::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// What character() gives besides a code.
constexpr int kNone = -1;
constexpr int kMore = -2;
// A UTF-8 terminal's 8-bit controls that begin a key's sequence: U+009B
// (ESC [) and U+008F (ESC O).
constexpr int kControlSequence = -3;
constexpr int kSingleShift = -4;

constexpr std::string_view kStartMarker = "\x1b[200~";

// The byte classes of ECMA-48's control sequences.
constexpr bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The console's code page 932: full-width ０-９, Ａ-Ｚ and ａ-ｚ.
constexpr int kFullWidthZero = 0x824F;
constexpr int kFullWidthA = 0x8260;
constexpr int kFullWidthSmallA = 0x8281;

std::optional<std::uint8_t> key_of(int code) {
  if (code < 0) return std::nullopt;
  if (code <= 0xFF) return static_cast<std::uint8_t>(code);
  if (code >= kFullWidthZero && code < kFullWidthZero + 10) return static_cast<std::uint8_t>('0' + code - kFullWidthZero);
  if (code >= kFullWidthA && code < kFullWidthA + 26) return static_cast<std::uint8_t>('A' + code - kFullWidthA);
  if (code >= kFullWidthSmallA && code < kFullWidthSmallA + 26)
    return static_cast<std::uint8_t>('a' + code - kFullWidthSmallA);
  return std::nullopt;
}

}  // namespace

std::optional<std::uint8_t> TypedKeys::feed(std::uint8_t byte) {
  // Enter sent as CR LF is one Return. (CR is never inside a sequence: it
  // breaks one off, or ends Alt's.)
  const bool after_cr = after_cr_;
  after_cr_ = byte == '\r';
  if (after_cr && byte == '\n') return std::nullopt;
  if (resumed_ > 0) return resume(byte);
  return step(byte);
}

std::optional<std::uint8_t> TypedKeys::more() {
  if (more_count_ == 0) return std::nullopt;
  const std::uint8_t key = more_[more_first_];
  more_first_ = (more_first_ + 1) % more_.size();
  --more_count_;
  return key;
}

void TypedKeys::keep(std::optional<std::uint8_t> key) {
  if (!key || more_count_ == more_.size()) return;
  more_[(more_first_ + more_count_) % more_.size()] = *key;
  ++more_count_;
}

// After a pause that broke off the start of a paste's start marker: the
// marker's rest makes it one after all; anything else shows the pause was
// Esc alone (or a sequence broken off), and the bytes held since are typed
// as they are, before it.
std::optional<std::uint8_t> TypedKeys::resume(std::uint8_t byte) {
  if (byte == static_cast<std::uint8_t>(kStartMarker[resumed_])) {
    if (++resumed_ < kStartMarker.size()) return std::nullopt;
    resumed_ = resumed_from_ = 0;
    state_ = State::kGround;
    begin_paste();
    return std::nullopt;
  }
  replay_held();
  keep(step(byte));
  return more();
}

void TypedKeys::replay_held() {
  const std::size_t from = resumed_from_, to = resumed_;
  resumed_ = resumed_from_ = 0;
  for (std::size_t i = from; i < to; ++i) keep(ground(static_cast<std::uint8_t>(kStartMarker[i])));
}

std::size_t TypedKeys::start_marker_so_far() const {
  if (state_ == State::kEscape) return 1;
  if (state_ != State::kCsi || params_other_) return 0;
  const std::string_view params(params_.data(), param_count_);
  return kStartMarker.substr(2).starts_with(params) ? 2 + params.size() : 0;
}

void TypedKeys::paused() {
  if (in_paste_) {
    // The end marker never came: the paste is over, and keys count again.
    in_paste_ = false;
    state_ = State::kGround;
    pending_count_ = 0;
    return;
  }
  if (resumed_ > 0) return replay_held();
  const std::size_t so_far = start_marker_so_far();
  state_ = State::kGround;
  resumed_ = resumed_from_ = so_far;
}

std::optional<std::uint8_t> TypedKeys::step(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      return ground(byte);
    case State::kEscape:
      escape(byte);
      return std::nullopt;
    case State::kCsi:
      return csi(byte);
    case State::kLinuxConsole:
      if (byte < 0x20 || byte > 0x7E) return broken_off(byte);
      state_ = State::kGround;
      return std::nullopt;
    case State::kSs3:
      // ESC O, perhaps a modifier's digits (ESC O 2 P: Shift-F1), a letter.
      if (is_parameter(byte)) {
        params_other_ = true;
        return std::nullopt;
      }
      if (!is_final(byte)) return broken_off(byte);
      state_ = State::kGround;
      // The numeric keypad in application mode: its digits and Enter.
      if (params_other_ || in_paste_) return std::nullopt;
      if (byte >= 'p' && byte <= 'y') return static_cast<std::uint8_t>('0' + (byte - 'p'));
      if (byte == 'M') return static_cast<std::uint8_t>(console::kReturn);
      return std::nullopt;
    case State::kMouse:
      // Button and position, each 32 and more; a control byte means the
      // report was something else.
      if (byte < 0x20) return broken_off(byte);
      if (--mouse_left_ == 0) state_ = State::kGround;
      return std::nullopt;
    case State::kAltCharacter:
      if (!continues(byte)) {
        pending_count_ = 0;
        return broken_off(byte);
      }
      if (character(byte) != kMore) state_ = State::kGround;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> TypedKeys::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    pending_count_ = 0;  // a character broken off by it
    state_ = State::kEscape;
    return std::nullopt;
  }
  const int code = character(byte);
  if (code == kControlSequence) {
    state_ = State::kCsi;
    param_count_ = 0;
    params_other_ = false;
    return std::nullopt;
  }
  if (code == kSingleShift) {
    state_ = State::kSs3;
    params_other_ = false;
    return std::nullopt;
  }
  if (code < 0 || in_paste_) return std::nullopt;
  return key_of(code);
}

void TypedKeys::escape(std::uint8_t byte) {
  switch (byte) {
    case '[':
      state_ = State::kCsi;
      param_count_ = 0;
      params_other_ = false;
      return;
    case 'O':
      state_ = State::kSs3;
      params_other_ = false;
      return;
    case kEsc:
      return;  // the first was Alt, or Esc alone: the second starts afresh
    default:
      break;
  }
  // Alt with a key: ESC and the key's character, whole.
  if (byte < 0x80) {
    state_ = State::kGround;
    return;
  }
  pending_count_ = 0;
  state_ = character(byte) == kMore ? State::kAltCharacter : State::kGround;
}

std::optional<std::uint8_t> TypedKeys::csi(std::uint8_t byte) {
  const bool first = param_count_ == 0 && !params_other_;
  if (first && byte == 'M') {
    state_ = State::kMouse;  // X10: ESC [ M and three bytes
    mouse_left_ = 3;
    return std::nullopt;
  }
  if (first && byte == '[') {
    state_ = State::kLinuxConsole;
    return std::nullopt;
  }
  if (is_parameter(byte)) {
    if (param_count_ < params_.size()) {
      params_[param_count_++] = static_cast<char>(byte);
    } else {
      params_other_ = true;
    }
    return std::nullopt;
  }
  // rxvt ends its Shift-function keys with '$' (ESC [ 2 3 $: Shift-F11); no
  // key a terminal sends has it as an intermediate.
  if (is_final(byte) || byte == '$') {
    sequence_ended(static_cast<char>(byte));
    state_ = State::kGround;
    return std::nullopt;
  }
  if (is_intermediate(byte)) {
    params_other_ = true;
    return std::nullopt;
  }
  return broken_off(byte);
}

// A byte that cannot go on the sequence ends it, and counts on its own: Esc
// starts another, a control or a character is typed as usual.
std::optional<std::uint8_t> TypedKeys::broken_off(std::uint8_t byte) {
  state_ = State::kGround;
  return ground(byte);
}

void TypedKeys::sequence_ended(char final) {
  if (final != '~' || params_other_ || param_count_ != 3) return;
  const std::string_view params(params_.data(), param_count_);
  if (params == "200") {
    begin_paste();
  } else if (params == "201") {
    in_paste_ = false;
  }
}

void TypedKeys::begin_paste() {
  if (!in_paste_) ++pastes_begun_;
  in_paste_ = true;
  pending_count_ = 0;
}

int TypedKeys::character(std::uint8_t byte) {
  switch (encoding_) {
    case Encoding::kShiftJis:
      return shift_jis_character(byte);
    case Encoding::kEucJp:
      return euc_jp_character(byte);
    case Encoding::kUtf8:
      break;
  }
  return utf8_character(byte);
}

bool TypedKeys::continues(std::uint8_t byte) const {
  if (pending_count_ == 0) return false;
  switch (encoding_) {
    case Encoding::kShiftJis:
      return console::charset::is_trail(byte);
    case Encoding::kEucJp:
      return pending_[0] == 0x8E ? console::charset::is_halfwidth_kana(byte) : byte >= 0xA1 && byte <= 0xFE;
    case Encoding::kUtf8:
      break;
  }
  return (byte & 0xC0) == 0x80;
}

// UTF-8: the character's code in code page 932.
int TypedKeys::utf8_character(std::uint8_t byte) {
  pending_[pending_count_++] = static_cast<char8_t>(byte);
  std::size_t len = 0;
  const long u = console::charset::next_utf8({pending_.data(), pending_count_}, len);
  if (u == -2) return kMore;
  if (u == -1) {
    // Not UTF-8: drop what was held; a byte that broke off a character
    // starts afresh.
    const bool restart = pending_count_ > 1 && (byte & 0xC0) != 0x80;
    pending_count_ = 0;
    return restart ? character(byte) : kNone;
  }
  pending_count_ = 0;
  if (u == 0x9B) return kControlSequence;
  if (u == 0x8F) return kSingleShift;
  const int code = console::charset::encode(static_cast<char32_t>(u));
  return code < 0 ? kNone : code;
}

// Code page 932 is the console's own: a pair is its code as it is.
int TypedKeys::shift_jis_character(std::uint8_t byte) {
  namespace charset = console::charset;
  if (pending_count_ == 1) {
    const int lead = pending_[0];
    pending_count_ = 0;
    if (charset::is_trail(byte)) return lead << 8 | byte;
    return character(byte);  // the lead byte broken off: this one starts afresh
  }
  if (charset::is_lead(byte)) {
    pending_[pending_count_++] = static_cast<char8_t>(byte);
    return kMore;
  }
  if (byte < 0x80 || charset::is_halfwidth_kana(byte)) return byte;
  return kNone;  // 0x80, 0xA0, 0xFD-0xFF stand for nothing
}

// EUC-JP: JIS X 0208 as two bytes 0xA1-0xFE (row and cell, each plus 0xA0),
// half-width katakana after 0x8E, JIS X 0212 (which the console lacks) as
// three bytes after 0x8F.
int TypedKeys::euc_jp_character(std::uint8_t byte) {
  constexpr std::uint8_t kKana = 0x8E, kSupplement = 0x8F;
  if (pending_count_ > 0) {
    if (!continues(byte)) {
      pending_count_ = 0;
      return character(byte);
    }
    pending_[pending_count_++] = static_cast<char8_t>(byte);
    const std::uint8_t first = pending_[0];
    if (first == kSupplement && pending_count_ < 3) return kMore;
    pending_count_ = 0;
    if (first == kKana) return byte;
    if (first == kSupplement) return kNone;
    // JIS row and cell to code page 932.
    return console::charset::sjis_of_jis({first - 0xA0, byte - 0xA0});
  }
  if (byte < 0x80) return byte;
  if (byte == kKana || byte == kSupplement || (byte >= 0xA1 && byte <= 0xFE)) {
    pending_[pending_count_++] = static_cast<char8_t>(byte);
    return kMore;
  }
  return kNone;
}

}  // namespace kettochi::terminal
