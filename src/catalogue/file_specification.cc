/*
 * Decides whether an entry is selected by combining independent tests on drive, name, extension
 * and path, all of which must pass. Name and extension go through the same wildcard matcher in two
 * separate calls, one for each part of the padded name. The functions keep no state, so they can
 * be called in any order.
 */
#include "catalogue/file_specification.h"

#include <algorithm>

namespace zop::catalogue {
namespace {

constexpr uint8_t kAnyOne = '?';
constexpr uint8_t kAnyMore = '*';

}  // namespace

// Walks the field once, without going back. A character that fits neither pattern[i] nor a
// wildcard is absorbed if the pattern character before it is a star. For "A*" against "ABCD", both
// padded to 8, the star takes B, then absorbs C and D, and the blanks match blanks.
bool field_matches(const uint8_t* pattern, const uint8_t* field, size_t width) {
  size_t i = 0;
  for (size_t j = 0; j < width; ++j) {
    // i never passes j, so pattern[i] is inside the field.
    if (pattern[i] == field[j] || pattern[i] == kAnyOne || pattern[i] == kAnyMore) {
      ++i;
    } else if (i == 0 || pattern[i - 1] != kAnyMore) {
      return false;
    }
  }
  // Absorbed characters leave pattern characters over; a letter among them means the field ended
  // too early.
  return std::all_of(pattern + i, pattern + width, [](uint8_t c) {
    return c == kAnyOne || c == kAnyMore || c == format::kBlank;
  });
}

bool attributes_admitted(uint8_t flags, const ArchiveSelectionSettings& settings) {
  uint8_t tested = settings.extract_family ? kExtractAttributeTestMask : kAttributeTestMask;
  uint8_t admitted = settings.search_attributes | kAlwaysSearched;
  // With the default 0x27, an entry with flag 0x10 is refused when extracting, as 0x3F tests that
  // bit, and admitted otherwise, as 0x2F does not.
  return (flags & tested & ~admitted) == 0;
}

bool drive_matches(uint8_t wanted_drive, uint8_t entry_drive, bool full_path_mode) {
  if (wanted_drive == entry_drive) return true;
  return full_path_mode ? wanted_drive == 0 : entry_drive == 0;
}

bool path_matches(std::string_view specification_path, std::string_view entry_path,
                  const ArchiveSelectionSettings& settings) {
  if (specification_path.empty()) return entry_path.empty() || settings.recurse_base;
  // The specification's path ends in a backslash, so "\A\" is no prefix of "\AB\".
  if (!entry_path.starts_with(specification_path)) return false;
  return settings.recurse_specified || entry_path.size() == specification_path.size();
}

bool specification_selects(const FileSpecification& specification, const format::EntryName& name,
                           uint8_t entry_drive, std::string_view entry_path,
                           const ArchiveSelectionSettings& settings) {
  return drive_matches(specification.drive, entry_drive, settings.full_drive_info) &&
         field_matches(specification.pattern.data(), name.data(), host::kBaseLength) &&
         field_matches(specification.pattern.data() + host::kBaseLength,
                       name.data() + host::kBaseLength, host::kExtensionLength) &&
         path_matches(specification.path, entry_path, settings);
}

}  // namespace zop::catalogue
