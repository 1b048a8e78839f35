// The option table: 31 single option letters and 19 more after "H", each
// with the kind of parameter it reads and the action that applies it to the
// run's settings at the moment the parser meets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "catalogue/condition_table.h"
#include "startup/command_text.h"

namespace zop::startup {

struct Run;

inline constexpr std::string_view kSingleOptionLetters = "ADEFGLMNRSTUVX-BCIJKOPQWYZ+!210";
inline constexpr std::string_view kHOptionLetters = "AWBKPFUCSTYONLZ0345XRIDJ";

enum class ParameterKind : uint8_t {
  kNone,
  kNumber,      // 16-bit setting between minimum and maximum
  kWideNumber,  // 32-bit setting, at least the minimum
  kConditions,  // the condition syntax of -o and -d
  kAttributes,  // attribute letters up to a blank or "-"
  kCharacter,   // exactly one character, whatever it is
  kWordRest,    // every character up to the end of the word
  kOptionalX,   // an optional "x"
  kVolume,      // an optional "?", then a 32-bit number
  kTakeBytes,   // an optional "!", then a 32-bit number
};

struct Parameter {
  uint32_t number = 0;
  bool flag = false;  // the "x", "?" or "!"
  char character = 0;
  std::string_view text;  // word rest or attribute letters (valid during the action)
  catalogue::ConditionTable conditions;
};

struct OptionEntry {
  char letter;
  ParameterKind kind;
  uint32_t minimum;
  uint16_t maximum;  // of the 16-bit numbers
  void (*apply)(Run& run, const Parameter& parameter);
};

std::span<const OptionEntry> single_options();
std::span<const OptionEntry> h_options();
// The entry of an upper-case letter, or null when the group has none.
const OptionEntry* find_option(char letter, bool h_group);

// Reads the entry's parameter from `position` (just after the letter) and
// returns the position after what it used.
size_t read_parameter(const CommandText& text, size_t position, const OptionEntry& entry,
                      Parameter& parameter);

// The attribute letters of -j / -w applied to a mask: "r" clears 1, "h" 2,
// "s" 4, "&" 8; "x" sets back the bit the letter before it cleared; any other
// character clears that bit once more.
uint8_t apply_attribute_letters(std::string_view letters, uint8_t mask);

}  // namespace zop::startup
