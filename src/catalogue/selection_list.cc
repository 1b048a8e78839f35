/*
 * Gathers the lines of chosen files in order and lets exclusions take lines out again. Both
 * add_line forms end in add, which first spends the skip and take counts and then uses a map from
 * line text to positions to find duplicates and excluded lines. A removed line is only emptied;
 * lines and file_bytes compact the list before reading it.
 */
#include "catalogue/selection_list.h"

#include <algorithm>
#include <new>

#include "catalogue/list_file_reader.h"

namespace zop::catalogue {
namespace {

std::string_view without_trailing_blanks(const uint8_t* field, size_t width) {
  while (width > 0 && field[width - 1] == format::kBlank) --width;
  return {reinterpret_cast<const char*>(field), width};
}

}  // namespace

std::string list_name(const format::EntryName& name) {
  std::string text(without_trailing_blanks(name.data(), host::kBaseLength));
  text += static_cast<char>(format::kDot);
  text += without_trailing_blanks(name.data() + host::kBaseLength, host::kExtensionLength);
  return text;
}

SelectionList::SelectionList(const SelectionListSettings& settings)
    : settings_(settings), skip_left_(settings.skip_names), take_left_(settings.take_names) {}

std::string SelectionList::build_line(uint8_t drive, std::string_view path,
                                      const format::EntryName& name) const {
  std::string line = drive != 0 ? format::drive_prefix(drive) : std::string();
  line += path;
  line += list_name(name);
  bool modify = settings_.marks == MarkPattern::kModify;
  line += static_cast<char>(kMarkOff);
  line += static_cast<char>(modify ? kMarkOn : kMarkOff);
  line += static_cast<char>(kMarkOff);
  line += static_cast<char>(modify ? kMarkOn : kMarkOff);
  line += kLineEnd;
  return line;
}

AddResult SelectionList::add_line(uint8_t drive, std::string_view path,
                                  const format::EntryName& name, SpecificationKind kind) {
  std::string line = build_line(drive, path, name);
  const std::string_view held(line.data(), line.size() - kLineTailSize);
  const ListedFile read_back = parse_list_line(line);
  // The list file's lines end at their line feed; nothing else in a line
  // stops it from reading back, which the comparison shows.
  const bool line_feed = held.find('\n') != std::string_view::npos;
  // A line refused here never reaches add, so it uses up neither the skip nor the take count.
  if (line_feed || read_back.drive != drive || read_back.path != path || read_back.name != name) {
    if (kind == SpecificationKind::kInclusion) unlisted_.emplace_back(held);
    return full() ? AddResult::kFull : AddResult::kRoom;
  }
  return add_line(line, kind);
}

AddResult SelectionList::add_line(std::string_view line, SpecificationKind kind) {
  if (!out_of_memory_) {
    try {
      return add(line, kind);
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;  // no memory for more lines: the list cannot grow
    }
  }
  return AddResult::kFull;
}

AddResult SelectionList::add(std::string_view line, SpecificationKind kind) {
  auto outcome = [this] { return full() ? AddResult::kFull : AddResult::kRoom; };
  // The counts are spent before the kind or a duplicate is looked at: with a skip of 2 and a take
  // of 3, calls 3 to 5 are acted on, even if one is an exclusion or a repeat.
  if (skip_left_ > 0) {
    --skip_left_;
    return outcome();
  }
  if (take_left_ == 0) return outcome();
  --take_left_;

  const std::string text(line);
  auto equal = places_.find(text);
  if (kind == SpecificationKind::kExclusion) {
    if (equal != places_.end()) {
      std::vector<size_t>& places = equal->second;
      // The earliest copy goes, one per exclusion. Emptying it instead of erasing it keeps the
      // later positions in places_ right.
      lines_[places.front()].clear();
      places.erase(places.begin());
      // No text keeps an empty position list, so front is valid for a text that is found.
      if (places.empty()) places_.erase(equal);
      ++removed_;
      occupied_ -= text.size();
    }
    return outcome();
  }
  if (equal != places_.end() && !settings_.keep_doubled_names) return outcome();
  places_[text].push_back(lines_.size());
  lines_.push_back(text);
  occupied_ += text.size();
  return outcome();
}

void SelectionList::compact() const {
  if (removed_ == 0) return;
  std::erase_if(lines_, [](const std::string& line) { return line.empty(); });
  removed_ = 0;
  // Erasing moved later lines forward, for instance from position 2 to 1, so the map is rebuilt;
  // ascending order keeps the places of a text first to last.
  places_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) places_[lines_[i]].push_back(i);
}

// The reference is to the live list: a later exclusion can leave an empty string in it until the
// next call.
const std::vector<std::string>& SelectionList::lines() const {
  compact();
  return lines_;
}

std::string SelectionList::file_bytes() const {
  std::string bytes;
  bytes.reserve(occupied_);
  for (const std::string& line : lines()) bytes += line;
  return bytes;
}

}  // namespace zop::catalogue
