// The bytes of an archive. An archive has no signature and no archive header:
// it is a plain sequence of entries, each made of an optional drive prefix,
// an optional path prefix, the 28-byte entry header and the entry's data.
// Two archives joined byte for byte are one archive; an empty file is an
// empty archive. Integers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_names.h"

namespace zop::format {

// Entry header layout.
inline constexpr size_t kHeaderSize = 28;
inline constexpr size_t kNameOffset = 0;  // 8 name + 3 extension bytes, blank padded
inline constexpr size_t kFlagsOffset = 11;
inline constexpr size_t kTimeOffset = 12;  // DOS time word
inline constexpr size_t kDateOffset = 14;  // DOS date word
inline constexpr size_t kOriginalLengthOffset = 16;
inline constexpr size_t kEntrySizeOffset = 20;  // counts the 28 header bytes too
inline constexpr size_t kChecksumOffset = 24;

// Flag bits.
inline constexpr uint8_t kFlagReadOnly = 0x01;
inline constexpr uint8_t kFlagHidden = 0x02;
inline constexpr uint8_t kFlagSystem = 0x04;
inline constexpr uint8_t kFlagVolumeLabel = 0x08;
inline constexpr uint8_t kFlagContinuation = 0x10;  // copy at the start of a later volume
inline constexpr uint8_t kFlagArchive = 0x20;
inline constexpr uint8_t kFlagGarbled = 0x40;
inline constexpr uint8_t kFlagCurrentPath = 0x80;  // the entry has the current path (and drive)

// Prefixes.
inline constexpr uint8_t kDriveLetterBase = 0x40;  // letter byte = 0x40 + drive number
inline constexpr uint8_t kDriveColon = 0x3A;
inline constexpr size_t kDrivePrefixSize = 2;
inline constexpr uint8_t kPathSeparator = 0x5C;  // backslash
inline constexpr size_t kMaxComponentChars = 12;
inline constexpr size_t kComponentWindow = kMaxComponentChars + 1;  // with its backslash
inline constexpr size_t kFullComponentDotIndex = 8;  // "NAME0001.EXT\" has its dot here
inline constexpr uint8_t kDot = 0x2E;
inline constexpr size_t kMaxPathSize = 64;
// The reader looks this far ahead from an entry's start: the longest drive
// and path prefixes and the header.
inline constexpr size_t kLookAheadSize = kDrivePrefixSize + kMaxPathSize + kHeaderSize;

inline constexpr uint8_t kBlank = 0x20;

using EntryName = std::array<uint8_t, host::kFcbLength>;

struct EntryHeader {
  EntryName name{};
  uint8_t flags = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t original_length = 0;
  uint32_t entry_size = kHeaderSize;
  uint32_t checksum = 0;

  bool has_current_path() const { return (flags & kFlagCurrentPath) != 0; }
  // Stored and compressed data are told apart only by the lengths.
  bool is_stored() const { return entry_size - kHeaderSize == original_length; }
  // Only meaningful once entry_size has been found to be at least 28.
  uint32_t data_size() const { return entry_size - static_cast<uint32_t>(kHeaderSize); }
};

using HeaderBytes = std::array<uint8_t, kHeaderSize>;

HeaderBytes encode_header(const EntryHeader& header);
EntryHeader decode_header(const uint8_t* bytes);  // reads kHeaderSize bytes

// The two bytes of a drive prefix.
std::string drive_prefix(uint8_t drive);

// What the reader found in front of a header.
struct RecognisedPrefixes {
  bool drive_prefix = false;
  uint8_t drive = 0;         // the letter byte minus 0x40, when drive_prefix
  size_t path_start = 0;     // offset of the path in the scanned bytes
  size_t path_size = 0;      // 0 when no path component was found
  size_t header_offset = 0;  // bytes consumed by the prefixes
};

// Recognises the drive and path prefixes at the start of `bytes` (the
// look-ahead from an entry's start, up to kLookAheadSize bytes). The drive
// prefix is recognised in every mode; whether it counts is the reader's
// business. Path components are taken while the path stays within
// kMaxPathSize bytes.
RecognisedPrefixes recognise_prefixes(const uint8_t* bytes, size_t size);

}  // namespace zop::format
