// Helpers of the command tests: the built program run in a sandbox over an
// archive made by the fixture builder, and the pieces of its expected output.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/compress.h"
#include "encoder/engine_settings.h"
#include "services/garbling.h"
#include "startup/help_text.h"
#include "support/archive_builder.h"
#include "support/cli_harness.h"

namespace zop::fixtures {

inline const std::string kBanner(startup::banner_text());
inline constexpr std::string_view kArchiveFile = "ARC.ZOP";

// The 13-column name field of the console: "A.TXT" and eight blanks.
inline std::string field(std::string_view name) {
  std::string text(name);
  text.resize(13, ' ');
  return text;
}

inline std::string processing() { return "\r\nProcessing archive: " + field("ARC.ZOP") + "\r\n"; }

inline std::string deleting_from() {
  return "\r\nDeleting from archive: " + field("ARC.ZOP") + "\r\n";
}

// " file(s)" with its count, then the line end of the normal exit.
inline std::string file_count(int count) { return std::to_string(count) + " file(s)\r\n\r\n"; }

inline std::string creating_directory(std::string_view path) {
  return "\r\nCan't change directory " + std::string(path) + "  - Creating...\r\n";
}

// The data of an entry garbled with `password` (the key stream restarted).
inline std::string garbled(std::string data, const std::string& password) {
  services::Garbler garbler;
  garbler.set_password(password);
  garbler.apply(reinterpret_cast<uint8_t*>(data.data()), data.size());
  return data;
}

// An entry whose data is the compressed stream of `original`.
inline TestEntry compressed_entry(std::string name, const std::string& original) {
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(original.data()),
                                 original.size());
  encoder::CompressedEntry compressed = encoder::compress_entry(bytes, encoder::EngineSettings());
  std::string stream(compressed.stream.begin(), compressed.stream.end());
  return entry(std::move(name))
      .data(stream)
      .original_length(static_cast<uint32_t>(original.size()))
      .checksum(entry_checksum(original));
}

// Text that compresses well: numbered lines.
inline std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " of the text\r\n";
  return text;
}

// The modification time of a file in the sandbox.
inline std::time_t modification_time(const CliSandbox& sandbox, const std::string& relative) {
  struct stat status {};
  if (::stat((sandbox.root() + "/" + relative).c_str(), &status) != 0) return -1;
  return status.st_mtime;
}

inline void make_read_only(const CliSandbox& sandbox, const std::string& relative) {
  ::chmod((sandbox.root() + "/" + relative).c_str(), 0444);
}

inline bool is_read_only(const CliSandbox& sandbox, const std::string& relative) {
  struct stat status {};
  return ::stat((sandbox.root() + "/" + relative).c_str(), &status) == 0 &&
         (status.st_mode & S_IWUSR) == 0;
}

}  // namespace zop::fixtures
