// The file services with volumes (-v, 65280-byte volumes) over the in-memory
// host, the archive records naming ARC.ZOP in the root. The host can run an
// action when the program reads an answer, as a user who inserts the next
// disk while the program waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "format/archive_format.h"
#include "services/services_fixture.h"

namespace zop::testing {

class AnsweringHost : public fixtures::MemoryHost {
 public:
  std::optional<std::string> read_line() override {
    if (on_answer) on_answer();
    return MemoryHost::read_line();
  }
  std::function<void()> on_answer;
};

inline constexpr uint32_t kVolumeSize = 65280;
inline constexpr size_t kHeader = format::kHeaderSize;

class VolumeTest : public BasicServicesTest<AnsweringHost> {
 protected:
  void SetUp() override {
    settings.multi_volume = true;
    settings.volume_size = kVolumeSize;
    path_.assign("");
    files.archive_source.name.path = &path_;
    files.archive_source.name.set_name("ARC.ZOP");
    files.archive_destination.name = files.archive_source.name;
  }

  // Bytes that differ from their neighbours, so that a shifted copy shows.
  static std::string pattern(size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13) % 251);
    return bytes;
  }
  static format::HeaderBytes header_of(const std::string& name, uint16_t date = 0x2A21,
                                       uint16_t time = 0x6000) {
    format::EntryHeader header;
    std::string padded = name + std::string(host::kFcbLength - name.size(), ' ');
    std::copy(padded.begin(), padded.end(), header.name.begin());
    header.date = date;
    header.time = time;
    header.original_length = 1000;
    header.entry_size = 77777;
    return format::encode_header(header);
  }
  // The header with the continuation flag and the given entry_size.
  static std::string continuation_of(const format::HeaderBytes& header, uint32_t entry_size) {
    format::HeaderBytes copy = header;
    copy[format::kFlagsOffset] |= format::kFlagContinuation;
    for (int i = 0; i < 4; ++i) {
      copy[format::kEntrySizeOffset + i] = static_cast<uint8_t>(entry_size >> (8 * i));
    }
    return std::string(copy.begin(), copy.end());
  }

  // Compares long byte strings without printing them: the first difference.
  static ::testing::AssertionResult same_bytes(const std::string& actual,
                                               const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at " << at;
  }

  void write(const std::string& bytes) {
    files.write(files.archive_destination, reinterpret_cast<const uint8_t*>(bytes.data()),
                bytes.size());
  }
  // Writes in pieces of `piece` bytes.
  void write_in_pieces(const std::string& bytes, size_t piece) {
    for (size_t at = 0; at < bytes.size(); at += piece) write(bytes.substr(at, piece));
  }
  std::string read(size_t count) {
    std::string buffer(count, '\0');
    buffer.resize(
        files.read(files.archive_source, reinterpret_cast<uint8_t*>(buffer.data()), count));
    return buffer;
  }
  // Reads in pieces of `piece` bytes until a read comes back short.
  std::string read_all(size_t piece) {
    std::string all;
    for (;;) {
      std::string got = read(piece);
      all += got;
      if (got.size() < piece) return all;
    }
  }
  // A new archive: created, its destination open for writing.
  void create_archive() {
    files.create(files.archive_source);
    files.open_archive_for_writing();
  }
  void open_source() { files.open_as_source(files.archive_source); }
  std::string contents(const std::string& name) { return memory.contents(0, name).value_or("-"); }
  std::vector<std::string> names() { return memory.names(0, "\\"); }

  // Runs `action`, which must take the error exit.
  template <typename Action>
  void expect_error_exit(Action action) {
    try {
      action();
      ADD_FAILURE() << "no error exit";
    } catch (const services::ProgramExit& exit) {
      EXPECT_EQ(exit.mode, services::ExitMode::kError);
    }
  }

  host::PathBuffer path_;
};

}  // namespace zop::testing
