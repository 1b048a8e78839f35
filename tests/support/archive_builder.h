// Builds archive bytes for tests: stored entries with chosen prefixes, flags,
// dates and data, and fields that can be forced to wrong values.
//
// Kept in the header: the test support library does not link the program
// library, whose checksum and header encoder this uses, so the code has to
// be compiled into the test that calls it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "format/archive_format.h"
#include "services/checksum.h"

namespace zop::fixtures {

// "README.TXT" as the 11-byte directory form "README  TXT".
inline format::EntryName dos_name(std::string_view text) {
  format::EntryName name;
  name.fill(' ');
  size_t dot = text.rfind('.');
  std::string_view base = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  for (size_t i = 0; i < base.size() && i < 8; ++i) name[i] = static_cast<uint8_t>(base[i]);
  for (size_t i = 0; i < extension.size() && i < 3; ++i) {
    name[8 + i] = static_cast<uint8_t>(extension[i]);
  }
  return name;
}

inline uint16_t dos_date(unsigned year, unsigned month, unsigned day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

inline uint16_t dos_time(unsigned hours, unsigned minutes, unsigned seconds) {
  return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

inline uint32_t entry_checksum(std::string_view data) {
  services::EntryChecksum checksum;
  checksum.start();
  checksum.update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return checksum.value();
}

// One stored entry; the setters chain: entry("A.C").path("SUB\\").flags(0xA0).
class TestEntry {
 public:
  explicit TestEntry(std::string name = "FILE.TXT") : name_(std::move(name)) {}

  TestEntry& drive(uint8_t drive) { return set(drive_, drive); }  // writes a drive prefix
  TestEntry& path(std::string path) { return set(path_, std::move(path)); }  // prefix bytes
  TestEntry& flags(uint8_t flags) { return set(flags_, flags); }
  TestEntry& date(uint16_t date) { return set(date_, date); }
  TestEntry& time(uint16_t time) { return set(time_, time); }
  TestEntry& data(std::string data) { return set(data_, std::move(data)); }  // stored as it is
  // Overrides of the fields otherwise computed from the data.
  TestEntry& original_length(uint32_t n) { return set(original_length_, n); }
  TestEntry& entry_size(uint32_t n) { return set(entry_size_, n); }
  TestEntry& checksum(uint32_t value) { return set(checksum_, value); }

  format::EntryHeader header() const {
    format::EntryHeader header;
    header.name = dos_name(name_);
    header.flags = flags_;
    header.time = time_;
    header.date = date_;
    header.original_length = original_length_.value_or(static_cast<uint32_t>(data_.size()));
    header.entry_size =
        entry_size_.value_or(static_cast<uint32_t>(format::kHeaderSize + data_.size()));
    header.checksum = checksum_.value_or(entry_checksum(data_));
    return header;
  }

  std::string bytes() const {
    std::string bytes;
    if (drive_) bytes += format::drive_prefix(*drive_);
    bytes += path_;
    format::HeaderBytes encoded = format::encode_header(header());
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    bytes += data_;
    return bytes;
  }

 private:
  template <typename Field, typename Value>
  TestEntry& set(Field& field, Value value) {
    field = std::move(value);
    return *this;
  }

  std::string name_;  // turned into the 11-byte form by dos_name
  std::optional<uint8_t> drive_;
  std::string path_;
  uint8_t flags_ = format::kFlagArchive;
  uint16_t date_ = dos_date(2003, 4, 5);
  uint16_t time_ = dos_time(12, 34, 56);
  std::string data_;
  std::optional<uint32_t> original_length_;
  std::optional<uint32_t> entry_size_;
  std::optional<uint32_t> checksum_;
};

inline TestEntry entry(std::string name) { return TestEntry(std::move(name)); }

inline std::string build_archive(std::initializer_list<TestEntry> entries) {
  std::string bytes;
  for (const TestEntry& entry : entries) bytes += entry.bytes();
  return bytes;
}

}  // namespace zop::fixtures
