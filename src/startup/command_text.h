// The command text and its word scanner. The text is the arguments joined by
// single blanks, followed later by the value of ZOP_SW. Two cursors walk it:
// the parse position and the end position. Only the blank separates words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zop::startup {

class CommandText {
 public:
  CommandText() = default;
  explicit CommandText(std::string text) : text_(std::move(text)), end(text_.size()) {}

  // Appends text to the buffer and returns where it starts; the cursors stay.
  size_t append(std::string_view more) {
    size_t start = text_.size();
    text_ += more;
    return start;
  }
  // The character at a position; a blank at or past the end position, so
  // that every reader stops there (the word's separator is a blank).
  char at(size_t position) const { return position < end ? text_[position] : ' '; }
  std::string_view slice(size_t from, size_t to) const {
    if (to > end) to = end;
    if (from >= to) return {};
    return std::string_view(text_).substr(from, to - from);
  }
  size_t size() const { return text_.size(); }
  // Whether only blanks are left between the parse and end positions.
  bool only_blanks_left() const;

 private:
  std::string text_;

 public:
  size_t end = 0;    // end position
  size_t parse = 0;  // parse position
};

struct Word {
  size_t start = 0;
  size_t end = 0;  // the blank after the word
};

// Skips blanks from the parse position and finds the word there; the parse
// position moves to the word's end. Nothing when only blanks are left.
std::optional<Word> next_word(CommandText& text);

// The end of the word rest that starts at `from`: the next blank.
size_t word_rest_end(const CommandText& text, size_t from);

}  // namespace zop::startup
