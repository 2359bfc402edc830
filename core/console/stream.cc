/*
 * Splits a byte stream into characters, controls and control sequences, one byte at a time, and
 * reports each to the handler. feed acts on the state the previous byte left behind and hands a
 * byte that starts something new to ground, which chooses the next state. An item still unfinished
 * when feed returns is not reported until later bytes settle it.
 */
#include "console/stream.h"

#include "console/charset.h"

namespace kettochi::console {

void StreamParser::ground(unsigned char b) {
  // Set first, so a byte that cuts a sequence short also ends the old state; only ESC and a lead
  // byte then change it again.
  state_ = State::kGround;
  if (b == 7 || b == 10 || b == 13) return handler_.on_control(b);
  if (b == 27) {
    state_ = State::kEscape;
    return;
  }
  if (b < 0x20 || b == 0x7F) return handler_.on_ignored();
  if (charset::is_lead(b)) {
    lead_ = b;
    state_ = State::kLead;
    return;
  }
  handler_.on_char(b, 1);
}

void StreamParser::feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kGround:
        ground(b);
        break;
      case State::kLead:
        if (charset::is_trail(b)) {
          state_ = State::kGround;
          handler_.on_char(lead_ << 8 | b, 2);
        } else {
          handler_.on_ignored();  // a lead byte without its trail shows nothing
          // The byte is read afresh and not lost: 0x93 followed by '1' gives an ignored event and
          // then the character 1.
          ground(b);
        }
        break;
      case State::kEscape:
        if (b == '[') {
          state_ = State::kCsi;
          seq_ = Sequence{};
          in_param_ = false;
          after_separator_ = false;
          break;
        }
        [[fallthrough]];
      case State::kEscapeIntermediate:
        // ESC, intermediate bytes, a final byte: a sequence the console
        // does not act on. Any other byte cuts it short and stands alone.
        if (b >= 0x20 && b <= 0x2F) {
          state_ = State::kEscapeIntermediate;
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = State::kGround;
          handler_.on_ignored();
        } else {
          handler_.on_ignored();
          ground(b);
        }
        break;
      case State::kCsi:
        if (b >= '0' && b <= '9') {
          after_separator_ = false;
          if (!in_param_) {
            in_param_ = true;
            // Past kMaxParams nothing is stored but the count still grows, which is how the final
            // byte finds out that the list was too long.
            if (seq_.count < Sequence::kMaxParams) seq_.params[seq_.count] = 0;
            ++seq_.count;
          }
          if (seq_.count <= Sequence::kMaxParams) {
            int& p = seq_.params[seq_.count - 1];
            // Digits are dropped once the value reaches 10000, so it stays at 99999 or below and
            // cannot overflow.
            p = p >= 10000 ? p : p * 10 + (b - '0');
          }
        } else if (b == ';') {
          // A separator with no digits before it stands for an empty parameter, so ";5" gives 0
          // and 5.
          if (!in_param_) {
            if (seq_.count < Sequence::kMaxParams) seq_.params[seq_.count] = 0;
            ++seq_.count;
          }
          in_param_ = false;
          after_separator_ = true;
        } else if (b >= 0x3A && b <= 0x3F) {
          seq_.unusual = true;  // ':' sub-parameters or a private marker
        } else if (b >= 0x20 && b <= 0x2F) {
          seq_.unusual = true;
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::kGround;
          // Without a separator nothing is added, so a sequence with no parameters keeps a count
          // of 0.
          if (after_separator_) {  // "33;" ends in an empty parameter
            if (seq_.count < Sequence::kMaxParams) seq_.params[seq_.count] = 0;
            ++seq_.count;
          }
          if (seq_.count > Sequence::kMaxParams) {
            handler_.on_ignored();
          } else {
            seq_.final = static_cast<char>(b);
            handler_.on_csi(seq_);
          }
        } else {
          handler_.on_ignored();  // a sequence cut short by another byte
          ground(b);
        }
        break;
    }
  }
}

}  // namespace kettochi::console
