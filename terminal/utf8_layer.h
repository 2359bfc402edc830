// The console for a UTF-8 terminal: console bytes in, UTF-8 and a small set of
// well-formed sequences out, with the console's own cursor and renditions.
//
// An xterm-class terminal differs from the console in four ways this layer
// makes up for: erasing the display does not home the cursor; an SGR adds to
// the rendition in force instead of defining it; East Asian Ambiguous
// characters ("☆", the line pieces, Greek...) may take one column or two; and
// its default colours are the user's, not white on black. So the layer keeps
// its own cursor, positions it absolutely after every move and after every
// character whose host width may differ, and sends each SGR whole.
#pragma once

#include <string>
#include <string_view>

#include "console/semantics.h"
#include "console/stream.h"

namespace kettochi::terminal {

class Utf8Layer : private console::StreamHandler {
 public:
  Utf8Layer();
  // Translates `bytes` and appends what the host must receive to `host`.
  // State carries over between calls.
  void feed(std::string_view bytes, std::string& host);
  // What hands the host its own default rendition back.
  static constexpr std::string_view kHostReset = "\x1b[0m";

  // After the terminal was handed to another program (Ctrl-Z, then fg):
  // the rendition and the cursor position in force, sent again.
  void resync(std::string& host);

  [[nodiscard]] console::Cursor cursor() const { return cursor_; }

 private:
  void on_char(int code, int width) override;
  void on_control(unsigned char byte) override;
  void on_csi(const console::Sequence& seq) override;

  void send_position();
  void place();  // positions the host's cursor when it may be elsewhere
  void send_rendition(const console::Rendition& r);
  void erase(int mode);

  console::StreamParser parser_;
  std::string* host_ = nullptr;
  console::Cursor cursor_;
  console::Rendition rendition_;
  bool placed_ = false;  // the host's cursor stands where the console's does
};

// True when every terminal shows `u` two columns wide.
bool surely_wide(char32_t u);

}  // namespace kettochi::terminal
