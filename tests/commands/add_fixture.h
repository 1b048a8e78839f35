// Helpers of the add-family tests: the entries of an archive as a reader
// sees them, each entry's data decoded with the codec, and the pieces of
// the add commands' output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/archive_reader.h"
#include "catalogue/memory_sources.h"
#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "support/cli_harness.h"

namespace zop::fixtures {

struct ArchivedEntry {
  uint64_t start = 0;    // offset of its first prefix byte (or header)
  std::string prefixes;  // the drive and path prefix bytes in front of its header
  std::string path;      // the entry's directory ("" without flag 0x80)
  uint8_t drive = 0;
  format::EntryHeader header;
  std::string data;  // entry_size - 28 bytes (fewer when the archive ends early)
  std::string name() const { return std::string(header.name.begin(), header.name.end()); }
};

struct ArchiveContents {
  std::vector<ArchivedEntry> entries;
  bool truncated_header = false;
};

inline ArchiveContents read_archive(const std::string& bytes, bool full_path_mode = false) {
  catalogue::MemoryArchiveSource source(bytes);
  catalogue::ArchiveReader reader(source, full_path_mode);
  ArchiveContents contents;
  uint64_t entry_start = 0;
  for (;;) {
    catalogue::ReadResult result = reader.read_next_entry();
    if (result == catalogue::ReadResult::kTruncatedHeader) contents.truncated_header = true;
    if (result != catalogue::ReadResult::kEntry) break;
    ArchivedEntry entry;
    entry.start = entry_start;
    uint64_t header_at = reader.header_position().offset();
    entry.prefixes = bytes.substr(entry_start, header_at - entry_start);
    entry.path = reader.entry_path();
    entry.drive = reader.entry_drive();
    entry.header = reader.header();
    entry.data = bytes.substr(header_at + format::kHeaderSize, entry.header.data_size());
    entry_start = reader.next_position().offset();
    contents.entries.push_back(std::move(entry));
  }
  return contents;
}

// The original bytes of one entry, or "<broken>".
inline std::string decoded(const ArchivedEntry& entry, const codec::FormatSettings& format = {},
                           std::span<const uint8_t> dictionary = {}) {
  codec::Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  codec::MemorySource source(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(entry.data.data()), entry.data.size()));
  codec::VectorSink sink;
  codec::EntryLengths lengths{entry.header.data_size(), entry.header.original_length};
  if (decoder.decode_entry(source, lengths, format, sink) != codec::DecodeResult::kOk) {
    return "<broken>";
  }
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

// "C:" or "" then the path and the 13-column name field, as the console
// prints a file's name.
inline std::string shown_name(std::string_view path, std::string_view name) {
  std::string text(path);
  std::string field(name);
  field.resize(13, ' ');
  return text + field;
}

// An add command's line of a stored (-m0) file: the first line of a run
// carries the words.
inline std::string stored_line(std::string_view path, std::string_view name, size_t length,
                               bool first) {
  std::string count = std::to_string(length);
  return "Adding " + shown_name(path, name) + count + (first ? " bytes original " : " ") + count +
         (first ? " compressed" : "") + "\r\n";
}

// The path and 11-byte name of each entry of an archive file of the result.
inline std::vector<std::string> entry_names(const CliResult& result,
                                            const std::string& archive = "arc.zop") {
  std::vector<std::string> names;
  for (const ArchivedEntry& entry : read_archive(result.files.at(archive)).entries) {
    names.push_back(entry.path + entry.name());
  }
  return names;
}

inline std::string creating() { return "\r\nCreating archive: ARC.ZOP      \r\n"; }
inline std::string updating() { return "\r\nUpdating archive: ARC.ZOP      \r\n"; }

// A file that does not compress.
inline std::string random_bytes(size_t count, uint32_t seed = 1) {
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return bytes;
}

}  // namespace zop::fixtures
