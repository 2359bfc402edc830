// The console speaks UTF-16: typed code units to UTF-8 for the portable
// terminal's key decoder, and the window's title from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kettochi::windows {

// Code units one at a time; a character outside the Basic Multilingual Plane
// comes as two (a surrogate pair), often in two key events.
class Utf16Decoder {
 public:
  // Appends the UTF-8 of the character `unit` completes, if it completes one,
  // to `out`. A surrogate without its partner stands for nothing.
  void feed(char16_t unit, std::string& out);

 private:
  char16_t high_ = 0;  // a high surrogate waiting for its low one
};

// Text written in the source, for the system's calls that take UTF-16.
std::u16string to_utf16(std::u8string_view text);

}  // namespace kettochi::windows
