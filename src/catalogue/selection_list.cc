#include "catalogue/selection_list.h"

#include <algorithm>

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

AddResult SelectionList::add_line(std::string_view line, SpecificationKind kind) {
  auto outcome = [this] { return full() ? AddResult::kFull : AddResult::kRoom; };
  if (skip_left_ > 0) {
    --skip_left_;
    return outcome();
  }
  if (take_left_ == 0) return outcome();
  --take_left_;

  auto equal = std::find(lines_.begin(), lines_.end(), line);
  if (kind == SpecificationKind::kExclusion) {
    if (equal != lines_.end()) {
      occupied_ -= equal->size();
      lines_.erase(equal);
    }
    return outcome();
  }
  if (equal != lines_.end() && !settings_.keep_doubled_names) return outcome();
  lines_.emplace_back(line);
  occupied_ += line.size();
  return outcome();
}

std::string SelectionList::file_bytes() const {
  std::string bytes;
  bytes.reserve(occupied_);
  for (const std::string& line : lines_) bytes += line;
  return bytes;
}

}  // namespace zop::catalogue
