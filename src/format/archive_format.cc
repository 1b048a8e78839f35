/*
 * Translates entry headers between the struct and their 28 little-endian bytes, and finds where a
 * header begins behind optional drive and path prefixes. Nothing marks a prefix as such, so
 * recognise_prefixes decides from the bytes alone: a colon in second place means a drive, and path
 * components follow for as long as component_size finds a backslash near enough. Neither
 * decode_header nor the prefix scan checks the values it finds.
 */
#include "format/archive_format.h"

#include <algorithm>

namespace zop::format {
namespace {

void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value) {
  put16(at, static_cast<uint16_t>(value));
  put16(at + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t get32(const uint8_t* at) {
  return static_cast<uint32_t>(get16(at)) | static_cast<uint32_t>(get16(at + 2)) << 16;
}

// Length of the path component at the start of `bytes` (its backslash
// included), or 0 when there is none. A backslash among the first 12 bytes
// ends a component (a lone backslash is the root); one in 13th place does so
// only for the 8.3 form, whose dot stands 9th.
size_t component_size(const uint8_t* bytes, size_t size) {
  size_t window = std::min(size, kComponentWindow);
  const uint8_t* separator = std::find(bytes, bytes + window, kPathSeparator);
  if (separator == bytes + window) return 0;
  size_t length = static_cast<size_t>(separator - bytes) + 1;
  if (length == kComponentWindow && bytes[kFullComponentDotIndex] != kDot) return 0;
  return length;
}

}  // namespace

HeaderBytes encode_header(const EntryHeader& header) {
  HeaderBytes bytes{};
  std::copy(header.name.begin(), header.name.end(), bytes.begin() + kNameOffset);
  bytes[kFlagsOffset] = header.flags;
  put16(&bytes[kTimeOffset], header.time);
  put16(&bytes[kDateOffset], header.date);
  put32(&bytes[kOriginalLengthOffset], header.original_length);
  put32(&bytes[kEntrySizeOffset], header.entry_size);
  put32(&bytes[kChecksumOffset], header.checksum);
  return bytes;
}

EntryHeader decode_header(const uint8_t* bytes) {
  EntryHeader header;
  std::copy(bytes + kNameOffset, bytes + kNameOffset + host::kFcbLength, header.name.begin());
  header.flags = bytes[kFlagsOffset];
  header.time = get16(bytes + kTimeOffset);
  header.date = get16(bytes + kDateOffset);
  header.original_length = get32(bytes + kOriginalLengthOffset);
  header.entry_size = get32(bytes + kEntrySizeOffset);
  header.checksum = get32(bytes + kChecksumOffset);
  return header;
}

std::string drive_prefix(uint8_t drive) {
  return {static_cast<char>(kDriveLetterBase + drive), static_cast<char>(kDriveColon)};
}

RecognisedPrefixes recognise_prefixes(const uint8_t* bytes, size_t size) {
  RecognisedPrefixes found;
  size_t at = 0;
  if (size >= kDrivePrefixSize && bytes[1] == kDriveColon) {
    found.drive_prefix = true;
    // The letter C, 0x43, gives drive 3. No range is enforced: a byte below 0x40 wraps round, 0x30
    // giving 240.
    found.drive = static_cast<uint8_t>(bytes[0] - kDriveLetterBase);
    at = kDrivePrefixSize;
  }
  found.path_start = at;
  while (size_t length = component_size(bytes + at, size - at)) {
    // A component is taken whole or not at all: after 60 bytes, one of 5 would make 65, so the
    // header offset stays in front of it.
    if (found.path_size + length > kMaxPathSize) break;
    found.path_size += length;
    at += length;
  }
  found.header_offset = at;
  return found;
}

}  // namespace zop::format
