/*
 * Splits the text at blanks, relying on at() to read as a blank from the end position on.
 */
#include "startup/command_text.h"

namespace zop::startup {

bool CommandText::only_blanks_left() const {
  for (size_t i = parse; i < end; ++i) {
    if (text_[i] != ' ') return false;
  }
  return true;
}

std::optional<Word> next_word(CommandText& text) {
  // Guarantees a non-blank character before the end; without it the skipping loop below would
  // never stop.
  if (text.only_blanks_left()) return std::nullopt;
  size_t start = text.parse;
  while (text.at(start) == ' ') ++start;
  Word word{start, word_rest_end(text, start)};
  text.parse = word.end;
  return word;
}

size_t word_rest_end(const CommandText& text, size_t from) {
  while (text.at(from) != ' ') ++from;
  return from;
}

}  // namespace zop::startup
