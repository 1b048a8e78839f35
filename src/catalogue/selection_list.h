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
#include <unordered_map>
#include <vector>

#include "format/archive_format.h"

namespace zop::catalogue {

inline constexpr size_t kMarkCount = 4;
inline constexpr uint8_t kMarkOff = 0x20;  // blank
inline constexpr uint8_t kMarkOn = 0x09;   // tab
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr size_t kLineTailSize = kMarkCount + 2;  // marks and CR LF
// New lines are accepted while the list occupies fewer bytes than this (a
// list as long as the memory allows: some three million lines), and while
// memory for them can be had.
inline constexpr size_t kListCapacity = size_t{256} << 20;
// -ht not given: every candidate is taken.
inline constexpr uint32_t kTakeEveryName = 0xFFFFFFFF;

// The marks a new line starts with: the delete, garble and path-removal
// commands start with marks 2 and 4 set, every other command with none.
enum class MarkPattern { kAllOff, kModify };
enum class SpecificationKind { kInclusion, kExclusion };
enum class AddResult { kRoom, kFull };

struct SelectionListSettings {
  uint32_t skip_names = 0;               // -hs: so many candidates are left out first
  uint32_t take_names = kTakeEveryName;  // -ht: at most so many candidates are taken
  bool keep_doubled_names = false;       // -q
  MarkPattern marks = MarkPattern::kAllOff;
  size_t capacity = kListCapacity;
};

// "NAME.EXT" from an 11-byte directory name: trailing blanks of both parts
// dropped, the dot always present.
std::string list_name(const format::EntryName& name);

class SelectionList {
 public:
  explicit SelectionList(const SelectionListSettings& settings);

  std::string build_line(uint8_t drive, std::string_view path, const format::EntryName& name) const;
  AddResult add_line(std::string_view line, SpecificationKind kind);
  // A line for an entry. One that would not read back from the list file as
  // this drive, path and name (a line feed in them, a separator or a dot
  // where the line has its own) is not added; an inclusion of it is kept
  // for the report of unlisted entries instead.
  AddResult add_line(uint8_t drive, std::string_view path, const format::EntryName& name,
                     SpecificationKind kind);
  // The drive, path and name of each entry left out so, as the line has them.
  const std::vector<std::string>& unlisted() const { return unlisted_; }

  size_t line_count() const { return lines_.size() - removed_; }
  bool empty() const { return line_count() == 0; }
  bool full() const { return out_of_memory_ || occupied_ >= settings_.capacity; }
  const std::vector<std::string>& lines() const;
  // The list file's contents: the lines one after the other.
  std::string file_bytes() const;

 private:
  AddResult add(std::string_view line, SpecificationKind kind);
  // Drops the places of removed lines (left empty until then).
  void compact() const;

  SelectionListSettings settings_;
  uint32_t skip_left_;
  uint32_t take_left_;
  // The lines in order; a line an exclusion removed is left empty until the
  // lines are next read. `places_` holds where each text stands, first to
  // last, so that a duplicate or an exclusion finds its line at once.
  mutable std::vector<std::string> lines_;
  mutable std::unordered_map<std::string, std::vector<size_t>> places_;
  mutable size_t removed_ = 0;
  std::vector<std::string> unlisted_;
  size_t occupied_ = 0;
  bool out_of_memory_ = false;
};

}  // namespace zop::catalogue
