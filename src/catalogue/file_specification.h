// Which archive entries a file specification selects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/selection_list.h"
#include "format/archive_format.h"

namespace zop::catalogue {

struct FileSpecification {
  uint8_t drive = 0;  // 0 when the specification names no drive
  // 8 name and 3 extension characters, upper case, blank padded; "?" and "*"
  // are wildcards.
  format::EntryName pattern{};
  SpecificationKind kind = SpecificationKind::kInclusion;
  std::string path;  // up to and including the last backslash; empty for none
};

struct ArchiveSelectionSettings {
  uint8_t search_attributes = 0x27;  // -w: attributes an entry may have
  bool recurse_base = false;         // -r: a specification without path takes every path
  bool recurse_specified = false;    // -s: a path also takes the paths below it
  bool full_drive_info = false;      // -hf (full-path mode), always on for listing
  bool extract_family = false;       // continuation copies are never extracted
};

inline constexpr uint8_t kAttributeTestMask = 0x2F;
inline constexpr uint8_t kExtractAttributeTestMask = 0x3F;
inline constexpr uint8_t kAlwaysSearched = 0x20;  // the archive bit never excludes

// The field matcher: "?" matches exactly one character (a padding blank
// too), "*" one or more, and a "*" at the end of the pattern also none. A
// star never reaches from the name into the extension.
bool field_matches(const uint8_t* pattern, const uint8_t* field, size_t width);

bool attributes_admitted(uint8_t flags, const ArchiveSelectionSettings& settings);

// Equal drives match; outside full-path mode an entry without drive matches
// any drive; in full-path mode a line or specification without drive
// matches any entry.
bool drive_matches(uint8_t wanted_drive, uint8_t entry_drive, bool full_path_mode);

bool path_matches(std::string_view specification_path, std::string_view entry_path,
                  const ArchiveSelectionSettings& settings);

// The drive, name and path tests (the attribute test is made once per entry
// by the caller). The entry path is empty for an entry without flag 0x80.
bool specification_selects(const FileSpecification& specification, const format::EntryName& name,
                           uint8_t entry_drive, std::string_view entry_path,
                           const ArchiveSelectionSettings& settings);

}  // namespace zop::catalogue
