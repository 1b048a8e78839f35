// The selection list: one text line per file a command works on, built
// during the selection pass and then written to the list file.
//
// A line is: drive ("C:", when the drive is known), path (ending in a
// backslash), the name without trailing blanks, ".", the extension without
// trailing blanks (so a name without extension ends in a dot), four mark
// characters (blank or tab) and CR LF. At most 2 + 64 + 12 + 4 + 2 = 84
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive_format.h"

namespace zop::catalogue {

inline constexpr size_t kMarkCount = 4;
inline constexpr uint8_t kMarkOff = 0x20;  // blank
inline constexpr uint8_t kMarkOn = 0x09;   // tab
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr size_t kLineTailSize = kMarkCount + 2;  // marks and CR LF
// New lines are accepted while the list occupies fewer bytes than this.
inline constexpr size_t kListCapacity = 0xFF80;

// The marks a new line starts with: the delete, garble and path-removal
// commands start with marks 2 and 4 set, every other command with none.
enum class MarkPattern { kAllOff, kModify };
enum class SpecificationKind { kInclusion, kExclusion };
enum class AddResult { kRoom, kFull };

struct SelectionListSettings {
  uint32_t skip_names = 0;          // -hs: so many candidates are left out first
  uint32_t take_names = 65535;      // -ht: at most so many candidates are taken
  bool keep_doubled_names = false;  // -q
  MarkPattern marks = MarkPattern::kAllOff;
};

// "NAME.EXT" from an 11-byte directory name: trailing blanks of both parts
// dropped, the dot always present.
std::string list_name(const format::EntryName& name);

class SelectionList {
 public:
  explicit SelectionList(const SelectionListSettings& settings);

  std::string build_line(uint8_t drive, std::string_view path, const format::EntryName& name) const;
  AddResult add_line(std::string_view line, SpecificationKind kind);
  AddResult add_line(uint8_t drive, std::string_view path, const format::EntryName& name,
                     SpecificationKind kind) {
    return add_line(build_line(drive, path, name), kind);
  }

  size_t line_count() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  bool full() const { return occupied_ >= kListCapacity; }
  const std::vector<std::string>& lines() const { return lines_; }
  // The list file's contents: the lines one after the other.
  std::string file_bytes() const;

 private:
  SelectionListSettings settings_;
  uint32_t skip_left_;
  uint32_t take_left_;
  std::vector<std::string> lines_;
  size_t occupied_ = 0;
};

}  // namespace zop::catalogue
