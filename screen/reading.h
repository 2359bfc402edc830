// What a screen shows, for readers: its passages (console::Passage) made from
// the same records and texts the screen draws, once, when the program
// starts. Made for reading, a text loses what only the layout needs: the
// spaces that pad or letter-space it, the line cuts of a running text, and
// the decoration drawn with ASCII (rules of "=" or "-", arrows "->" and
// "=>", the ":" after a key).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/types.h"

namespace kettochi {

// One drawn text for reading: its words separated by single spaces, no space
// between two full-width or kana characters (so "血 糖 値" reads as its
// word), the decoration left out. UTF-8.
std::string tidy(std::u8string_view text);
// `part` after `text`, as one running text: a space between them only where
// either side is ASCII.
void run_on(std::string& text, std::string_view part);
// The same, run on after `text`.
void append_tidied(std::string& text, std::u8string_view line);
// Lines that are one running text, tidied and run on.
std::string joined(std::span<const std::u8string_view> lines);
// The runs of records on consecutive rows, each one running text.
std::vector<std::string> paragraphs(std::span<const console::Line> lines);
// A question's number ("２．", "１０．") and the text after it; the number
// is empty where the text has none.
std::pair<std::string_view, std::string_view> split_number(std::string_view text);

// A screen's passages, kept with their texts.
class Said {
 public:
  using Kind = console::Passage::Kind;
  Said() = default;
  Said(Said&& other) noexcept : texts_(std::move(other.texts_)), passages_(std::move(other.passages_)) { point(); }
  Said(const Said&) = delete;
  Said& operator=(const Said&) = delete;
  // An empty text adds nothing.
  Said& add(Kind kind, std::string text);
  // The text with its number apart: the number, then the text as `kind`.
  Said& add_numbered(Kind kind, std::string_view text);
  [[nodiscard]] std::span<const console::Passage> passages() const { return passages_; }

 private:
  // Each passage's text views its own string, again whenever they move.
  void point();
  std::vector<std::string> texts_;
  std::vector<console::Passage> passages_;
};

}  // namespace kettochi
