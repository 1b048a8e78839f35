#include "catalogue/condition_table.h"

namespace zop::catalogue {

namespace {

constexpr std::array<std::string_view, kConditionCount> kConditionMessages = {
    "doesn't exist",        "already exists",    "was older",   "was newer",
    "is not the same date", "is the same date",  "was shorter", "was longer",
    "has different length", "is the same length"};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

ConditionTable all(Decision decision) {
  ConditionTable table;
  table.decisions.fill(decision);
  return table;
}

}  // namespace

ConditionTable default_overwrite_conditions() {
  ConditionTable table = all(Decision::kProceed);
  table[kDestinationExists] = Decision::kQuery;
  return table;
}

ConditionTable default_delete_conditions() {
  ConditionTable table = all(Decision::kProceed);
  table[kDestinationMissing] = Decision::kSkip;
  table[kDestinationExists] = Decision::kSkip;
  return table;
}

// For "o1q", kOlder becomes skip, kDestinationExists becomes query, the rest proceed and 3 is
// returned. Empty text sets everything to proceed and returns 0.
size_t parse_conditions(std::string_view text, ConditionTable& table) {
  size_t used = 0;
  auto next_is_q = [&] { return used < text.size() && upper(text[used]) == 'Q'; };
  if (next_is_q()) {
    table = all(Decision::kQuery);
    ++used;
  } else {
    table = all(Decision::kProceed);
  }
  while (used < text.size()) {
    size_t index = kConditionLetters.find(upper(text[used]));
    // Q is no condition letter, so a second q in a row ends the reading: "1qq" uses 2 characters.
    if (index == std::string_view::npos) break;
    ++used;
    if (next_is_q()) {
      table[index] = Decision::kQuery;
      ++used;
    } else {
      table[index] = Decision::kSkip;
    }
  }
  return used;
}

Evaluation evaluate_conditions(const ConditionTable& table, bool destination_exists,
                               FileFacts destination, FileFacts source) {
  if (!destination_exists) return {table[kDestinationMissing], kDestinationMissing};
  // Equality falls on the kNewer and kLonger side: equal stamps test kNewer and then kSameDate, so
  // a skip set for N also covers files of the same date.
  const uint8_t steps[] = {
      kDestinationExists,
      destination.stamp < source.stamp ? kOlder : kNewer,
      destination.stamp != source.stamp ? kDateDiffers : kSameDate,
      destination.length < source.length ? kShorter : kLonger,
      destination.length != source.length ? kLengthDiffers : kSameLength,
  };
  for (uint8_t condition : steps) {
    if (table[condition] != Decision::kProceed) return {table[condition], condition};
  }
  return {Decision::kProceed, steps[4]};
}

std::string_view condition_message(uint8_t condition, FileFacts destination, FileFacts source) {
  if (condition == kNewer && destination.stamp == source.stamp) {
    return kConditionMessages[kSameDate];
  }
  if (condition == kLonger && destination.length == source.length) {
    return kConditionMessages[kSameLength];
  }
  return condition < kConditionCount ? kConditionMessages[condition] : std::string_view();
}

}  // namespace zop::catalogue
