// The condition tables of "-o" (overwrite) and "-d" (delete): ten conditions
// comparing the destination file (DF) with the source file (SF), each set to
// proceed, skip or query. This file holds the table, its option syntax and
// the order of evaluation; the query dialogue that a "query" result leads to
// belongs to the commands that write files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zop::catalogue {

enum class Decision : uint8_t { kProceed, kSkip, kQuery };

// Condition indexes, in table order.
enum Condition : uint8_t {
  kDestinationMissing = 0,  // 0: DF does not exist
  kDestinationExists = 1,   // 1: DF exists
  kOlder = 2,               // O: DF is older than SF
  kNewer = 3,               // N: DF is the same age or newer
  kDateDiffers = 4,         // T: dates and times differ
  kSameDate = 5,            // A: dates and times are equal
  kShorter = 6,             // S: DF is shorter
  kLonger = 7,              // L: DF is the same length or longer
  kLengthDiffers = 8,       // D: the lengths differ
  kSameLength = 9,          // E: the lengths are equal
};
inline constexpr size_t kConditionCount = 10;
// The option letters of the conditions, in table order.
inline constexpr std::string_view kConditionLetters = "01ONTASLDE";

struct ConditionTable {
  std::array<Decision, kConditionCount> decisions{};
  Decision& operator[](size_t index) { return decisions[index]; }
  Decision operator[](size_t index) const { return decisions[index]; }
  bool operator==(const ConditionTable&) const = default;
};

// Condition 1 queries, the others proceed: an existing destination is asked about.
ConditionTable default_overwrite_conditions();
// Conditions 0 and 1 skip: nothing is ever deleted.
ConditionTable default_delete_conditions();

// Reads the parameter of "-o" / "-d" from `text` (the characters right after
// the option letter) into `table`: an optional "q" (all entries query, else
// all proceed), then condition letters each optionally followed by "q" (the
// entry becomes query, else skip). Letters of either case. Returns the number
// of characters used; the first other character is not used.
size_t parse_conditions(std::string_view text, ConditionTable& table);

// What the conditions compare: date in the high 16 bits and time in the low
// 16 bits (so "older" is chronological), and the length.
struct FileFacts {
  uint32_t stamp = 0;
  uint32_t length = 0;
};
inline uint32_t stamp_of(uint16_t date, uint16_t time) {
  return static_cast<uint32_t>(date) << 16 | time;
}

struct Evaluation {
  Decision decision = Decision::kProceed;  // kQuery: ask about `condition`
  uint8_t condition = 0;                   // the condition that decided
};

// DF missing: condition 0 decides. DF present: condition 1, then O or N
// (whichever holds), T or A, S or L, D or E. The first skip or query ends the
// evaluation; all proceeding gives proceed.
Evaluation evaluate_conditions(const ConditionTable& table, bool destination_exists,
                               FileFacts destination, FileFacts source);

// The text a query shows for the condition that asked: "was newer" becomes
// "is the same date" and "was longer" "is the same length" when equal.
std::string_view condition_message(uint8_t condition, FileFacts destination, FileFacts source);

}  // namespace zop::catalogue
