// Reads a console byte stream back into what the console acts on: characters
// with their widths, the controls BEL, CR and LF, and control sequences. The
// parser keeps its state between calls, so a double-byte character or a
// sequence split across writes resumes where it stopped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kettochi::console {

struct Sequence {
  static constexpr std::size_t kMaxParams = 16;
  std::array<int, kMaxParams> params{};
  std::size_t count = 0;  // parameters given (an empty one counts, as 0)
  bool unusual = false;   // a private marker or intermediate byte came with it
  char final = 0;

  // The i-th parameter, or `fallback` when it is missing or 0.
  [[nodiscard]] int param(std::size_t i, int fallback) const {
    return i < count && params[i] != 0 ? params[i] : fallback;
  }
};

class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // `code` is one byte up to 0xFF, else lead << 8 | trail; `width` 1 or 2.
  virtual void on_char(int code, int width) = 0;
  virtual void on_control(unsigned char byte) = 0;  // 7, 10 or 13
  virtual void on_csi(const Sequence& seq) = 0;
  // Bytes the console would not act on: other controls, a lone lead byte,
  // an escape sequence other than a control sequence.
  virtual void on_ignored() {}
};

class StreamParser {
 public:
  explicit StreamParser(StreamHandler& handler) : handler_(handler) {}
  // Where `other` stands in its stream, feeding `handler`: for a copy of
  // what holds a parser.
  StreamParser(StreamHandler& handler, const StreamParser& other)
      : handler_(handler),
        state_(other.state_),
        lead_(other.lead_),
        seq_(other.seq_),
        in_param_(other.in_param_),
        after_separator_(other.after_separator_) {}
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;
  void feed(std::string_view bytes);

 private:
  enum class State { kGround, kLead, kEscape, kEscapeIntermediate, kCsi };
  void ground(unsigned char b);

  StreamHandler& handler_;
  State state_ = State::kGround;
  unsigned char lead_ = 0;
  Sequence seq_;
  bool in_param_ = false;
  bool after_separator_ = false;
};

}  // namespace kettochi::console
