// The lines of the archive listing, as bytes for the console. Names and
// paths come from the archive, so a control byte in them (below 0x20, or
// 0x7F) is shown as "?".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/archive_reader.h"
#include "format/archive_format.h"

namespace zop::catalogue {

inline constexpr std::string_view kListingTitles =
    "  Name        Original  Compressed Ratio   Date     Time    CRC-32  PGV Attr";
inline constexpr std::string_view kListingDashes =
    "------------ ---------- ---------- ----- -------- -------- -------- --- ----";

// CR LF, the column titles, CR LF, the dash line, CR LF.
std::string listing_column_header();

// The name as the Name column shows it, with its separating blank (13
// characters): without trailing blanks, then a dot and the extension when it
// is not blank.
std::string name_column(const format::EntryName& name);

// The entry's line with every column, and CR LF. The Ratio column is the
// console's ratio: a damaged entry whose compressed size is ten or more times
// its original size (or whose original size is 0) shows "9.999".
std::string entry_line(const format::EntryHeader& header);

// The drive ("C:", when not 0) and, unless names are printed without paths,
// the path; then CR LF.
std::string path_line(uint8_t drive, std::string_view path, bool names_without_paths);

// Builds the listing entry by entry and keeps its totals.
class ListingFormatter {
 public:
  explicit ListingFormatter(bool names_without_paths) : names_without_paths_(names_without_paths) {}

  // For the reader's current entry: a path line when a prefix was read since
  // the last one and the entry has flag 0x80 (this clears the reader's
  // new-path signal), then the entry line.
  std::string entry_lines(ArchiveReader& reader);
  // The dash line and the totals line, each with CR LF.
  std::string closing_lines() const;

 private:
  bool names_without_paths_;
  uint32_t entry_count_ = 0;
  uint32_t original_total_ = 0;  // wraps around, as the column sums do
  uint32_t compressed_total_ = 0;
};

}  // namespace zop::catalogue
