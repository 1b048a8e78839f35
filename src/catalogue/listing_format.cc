/*
 * Builds the listing as text, returning strings rather than printing them. The column header comes
 * first, then entry_lines once for each entry, which also adds to the count and the two size
 * totals, and closing_lines last, which turns those into the summary. The fields are joined in the
 * order of the column titles, so a change of width or order must be made in the titles, the dashes
 * and both kinds of line together.
 */
#include "catalogue/listing_format.h"

#include "services/text_format.h"

namespace zop::catalogue {
namespace {

using services::format_date;
using services::format_hex_word;
using services::format_number;
using services::format_number_field;
using services::format_ratio;
using services::format_time;
using services::without_controls;

constexpr size_t kCountColumnWidth = 13;
constexpr std::string_view kFilesSuffix = " file(s)";

// A flag letter, or the alternative when the bit is clear.
char flag_letter(uint8_t flags, uint8_t bit, char set, char clear) {
  return (flags & bit) != 0 ? set : clear;
}

}  // namespace

std::string listing_column_header() {
  std::string out = "\r\n";
  out += kListingTitles;
  out += "\r\n";
  out += kListingDashes;
  out += "\r\n";
  return out;
}

std::string name_column(const format::EntryName& name) {
  return without_controls(services::format_name_field(reinterpret_cast<const char*>(name.data())));
}

std::string entry_line(const format::EntryHeader& header) {
  // The entry size counts the header too, so the header is taken off to leave the data alone.
  uint32_t compressed = header.entry_size - static_cast<uint32_t>(format::kHeaderSize);
  // The name field, the number fields and the ratio each end in their blank.
  std::string out = name_column(header.name);
  out += format_number_field(header.original_length);
  out += format_number_field(compressed);
  out += format_ratio(compressed, header.original_length);
  out += format_date(header.date);
  out += ' ';
  out += format_time(header.time);
  out += ' ';
  // The low word goes out before the high one: for 0x12345678, the word 0x5678 comes first and
  // 0x1234 second.
  out += format_hex_word(static_cast<uint16_t>(header.checksum));
  out += format_hex_word(static_cast<uint16_t>(header.checksum >> 16));
  out += ' ';
  uint8_t f = header.flags;
  // Each flag takes one character even when its bit is clear, which keeps the letters after it in
  // their columns.
  out += flag_letter(f, format::kFlagCurrentPath, 'P', ' ');
  out += flag_letter(f, format::kFlagGarbled, 'G', ' ');
  out += flag_letter(f, format::kFlagContinuation, 'V', ' ');
  out += ' ';
  out += flag_letter(f, format::kFlagArchive, 'A', '-');
  out += flag_letter(f, format::kFlagSystem, 'S', '-');
  out += flag_letter(f, format::kFlagHidden, 'H', '-');
  out += flag_letter(f, format::kFlagReadOnly, 'W', 'R');
  out += "\r\n";
  return out;
}

std::string path_line(uint8_t drive, std::string_view path, bool names_without_paths) {
  std::string out;
  // Drive and path are cleaned before CR LF is added; cleaning the finished line would turn its
  // own line end into question marks.
  if (drive != 0) out += without_controls(format::drive_prefix(drive));
  if (!names_without_paths) out += without_controls(path);
  out += "\r\n";
  return out;
}

std::string ListingFormatter::entry_lines(ArchiveReader& reader) {
  const format::EntryHeader& header = reader.header();
  std::string out;
  // The signal is cleared only when a path line is written. If an entry without a current path
  // comes first, the signal stays set and the path line appears before the next entry that has
  // one.
  if (reader.new_path_signal() && header.has_current_path()) {
    out = path_line(reader.entry_drive(), reader.current_path(), names_without_paths_);
    reader.clear_new_path_signal();
  }
  out += entry_line(header);
  ++entry_count_;
  original_total_ += header.original_length;
  // Must be worked out as in entry_line, or the total would not agree with the column above it.
  compressed_total_ += header.entry_size - static_cast<uint32_t>(format::kHeaderSize);
  return out;
}

std::string ListingFormatter::closing_lines() const {
  std::string out(kListingDashes);
  out += "\r\n";
  std::string count = format_number(entry_count_) + std::string(kFilesSuffix);
  // Pads the count to the width of the name column, so the totals stand under the sizes. The
  // suffix takes 8 of the 13 characters, leaving 5 for the number; a longer count is not cut but
  // pushes the totals to the right.
  if (count.size() < kCountColumnWidth) count.resize(kCountColumnWidth, ' ');
  out += count;
  out += format_number_field(original_total_);
  out += format_number_field(compressed_total_);
  out += format_ratio(compressed_total_, original_total_);
  out += "\r\n";
  return out;
}

}  // namespace zop::catalogue
