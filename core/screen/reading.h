// What a screen shows, for readers: its passages (console::Passage) made from
// the same records and texts the screen draws, once, when the program
// starts. Made for reading, a text loses what only the layout needs: the
// spaces that pad or letter-space it, the line cuts of a running text, and
// the decoration drawn with ASCII (rules of "=" or "-", arrows "->" and
// "=>", the ":" after a key).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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
// A question's number ("２．", "１０．") and the text after it; the number
// is empty where the text has none.
std::pair<std::string_view, std::string_view> split_number(std::string_view text);

// A text a screen draws in signs and short forms of its day (ﾘﾀｰﾝ･ｷｰ, MENU
// 戻り, "=>", Ｎｏ．), and the words readers are given for it: the page's
// term for a key (リターン・キー), each key's character a word of its own.
struct InWords {
  std::u8string_view drawn;
  std::u8string_view words;
};

// A screen's passages, kept with their texts.
class Said {
 public:
  using Kind = console::Passage::Kind;
  Said() = default;
  // A screen of one passage.
  Said(Kind kind, std::string text) { add(kind, std::move(text)); }
  Said(Said&& other) noexcept : texts_(std::move(other.texts_)), passages_(other.passages_), count_(other.count_) {
    point();
  }
  Said(const Said&) = delete;
  Said& operator=(const Said&) = delete;
  // An empty text adds nothing.
  Said& add(Kind kind, std::string text);
  // A drawn text, in its words.
  Said& add(Kind kind, const InWords& text);
  // The text with its number apart: the number, then the text as `kind`.
  Said& add_numbered(Kind kind, std::string_view text);
  // Each run of records on consecutive rows, as one running text.
  Said& add_paragraphs(Kind kind, std::span<const console::Line> lines);
  [[nodiscard]] std::span<const console::Passage> passages() const { return {passages_.data(), count_}; }

  // The most passages a screen has.
  static constexpr std::size_t kRoom = 8;

 private:
  // Each passage's text views its own string, again whenever they move.
  void point();
  std::array<std::string, kRoom> texts_;
  std::array<console::Passage, kRoom> passages_{};
  std::size_t count_ = 0;
};

}  // namespace kettochi
