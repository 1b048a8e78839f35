#include "catalogue/listing_format.h"

namespace zop::catalogue {
namespace {

constexpr size_t kNameColumnWidth = 12;
constexpr size_t kNumberWidth = 10;
constexpr size_t kCountColumnWidth = 13;
constexpr int kRatioDecimals = 3;
constexpr std::string_view kFilesSuffix = " file(s)";
constexpr std::string_view kDamagedRatio = "*.***";
constexpr char kHexDigits[] = "0123456789abcdef";

char shown(uint8_t c) { return c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c); }

void append_shown(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += shown(static_cast<uint8_t>(c));
}

void pad_to(std::string& out, size_t start, size_t width) {
  if (out.size() - start < width) out.append(width - (out.size() - start), ' ');
}

void append_number_field(std::string& out, uint32_t value) {
  std::string digits = std::to_string(value);
  out.append(kNumberWidth - digits.size(), ' ');
  out += digits;
}

void append_two_digits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void append_date(std::string& out, uint16_t date) {
  append_two_digits(out, (1980u + (date >> 9)) % 100);
  out += '-';
  append_two_digits(out, date >> 5 & 0x0F);
  out += '-';
  append_two_digits(out, date & 0x1F);
}

void append_time(std::string& out, uint16_t time) {
  append_two_digits(out, time >> 11);
  out += ':';
  append_two_digits(out, time >> 5 & 0x3F);
  out += ':';
  append_two_digits(out, (time & 0x1F) * 2u);
}

void append_hex_word(std::string& out, uint16_t word) {
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[word >> shift & 0x0F];
}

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

std::string name_column(const EntryName& name) {
  size_t name_size = kNamePartSize;
  while (name_size > 0 && name[name_size - 1] == kBlank) --name_size;
  std::string out;
  append_shown(out, {reinterpret_cast<const char*>(name.data()), name_size});
  bool has_extension = false;
  for (size_t i = kNamePartSize; i < kNameSize; ++i) has_extension |= name[i] != kBlank;
  if (has_extension) {
    out += '.';
    append_shown(out, {reinterpret_cast<const char*>(name.data() + kNamePartSize), kExtensionSize});
  }
  pad_to(out, 0, kNameColumnWidth);
  return out;
}

std::string ratio_text(uint32_t value, uint32_t divisor) {
  if (value == 0) return "0.000";
  if (divisor == 0 || value / divisor >= 10) return std::string(kDamagedRatio);
  std::string out(1, static_cast<char>('0' + value / divisor));
  out += '.';
  uint64_t remainder = value % divisor;
  for (int i = 0; i < kRatioDecimals; ++i) {
    remainder *= 10;
    out += static_cast<char>('0' + remainder / divisor);
    remainder %= divisor;
  }
  return out;
}

std::string entry_line(const EntryHeader& header) {
  uint32_t compressed = header.entry_size - static_cast<uint32_t>(kHeaderSize);
  std::string out = name_column(header.name);
  out += ' ';
  append_number_field(out, header.original_length);
  out += ' ';
  append_number_field(out, compressed);
  out += ' ';
  out += ratio_text(compressed, header.original_length);
  out += ' ';
  append_date(out, header.date);
  out += ' ';
  append_time(out, header.time);
  out += ' ';
  append_hex_word(out, static_cast<uint16_t>(header.checksum));
  append_hex_word(out, static_cast<uint16_t>(header.checksum >> 16));
  out += ' ';
  uint8_t f = header.flags;
  out += flag_letter(f, kFlagCurrentPath, 'P', ' ');
  out += flag_letter(f, kFlagGarbled, 'G', ' ');
  out += flag_letter(f, kFlagContinuation, 'V', ' ');
  out += ' ';
  out += flag_letter(f, kFlagArchive, 'A', '-');
  out += flag_letter(f, kFlagSystem, 'S', '-');
  out += flag_letter(f, kFlagHidden, 'H', '-');
  out += flag_letter(f, kFlagReadOnly, 'W', 'R');
  out += "\r\n";
  return out;
}

std::string path_line(uint8_t drive, std::string_view path, bool names_without_paths) {
  std::string out;
  if (drive != 0) append_shown(out, drive_prefix(drive));
  if (!names_without_paths) append_shown(out, path);
  out += "\r\n";
  return out;
}

std::string ListingFormatter::entry_lines(ArchiveReader& reader) {
  const EntryHeader& header = reader.header();
  std::string out;
  if (reader.new_path_signal() && header.has_current_path()) {
    out = path_line(reader.entry_drive(), reader.current_path(), names_without_paths_);
    reader.clear_new_path_signal();
  }
  out += entry_line(header);
  ++entry_count_;
  original_total_ += header.original_length;
  compressed_total_ += header.entry_size - static_cast<uint32_t>(kHeaderSize);
  return out;
}

std::string ListingFormatter::closing_lines() const {
  std::string out(kListingDashes);
  out += "\r\n";
  out += std::to_string(entry_count_);
  out += kFilesSuffix;
  pad_to(out, kListingDashes.size() + 2, kCountColumnWidth);
  append_number_field(out, original_total_);
  out += ' ';
  append_number_field(out, compressed_total_);
  out += ' ';
  out += ratio_text(compressed_total_, original_total_);
  out += " \r\n";
  return out;
}

}  // namespace zop::catalogue
