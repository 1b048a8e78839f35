// A file as the file services hold it: its name record and the state of the
// open file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/host.h"
#include "startup/name_record.h"

namespace zop::services {

// Creating a record in a device mode writes to the screen (CON) or nowhere
// (NUL) instead of a file; commands S and T use it.
enum class DeviceMode : uint8_t { kNone, kConsole, kNull };

struct FileRecord {
  startup::NameRecord name;
  uint64_t position = 0;  // reads and writes start here and advance it
  uint64_t size = 0;      // as found when opened; grows with writes
  host::DosStamp stamp;   // as found when opened
  DeviceMode device = DeviceMode::kNone;
  bool open = false;
  // The archive records with volumes: which volume is open, counted from the
  // one the archive was opened as (0).
  uint32_t volume = 0;
  std::unique_ptr<host::File> file;  // null for a device, or after an ignored failure
};

// A place in the archive, saved and restored by the catalogue. Its contents
// belong to the file services: the volume (its number and extension), that
// volume's file size and the byte position in it. A position made by
// advancing may lie beyond its volume's size; the excess continues after the
// continuation header of the following volumes when it is used.
class ArchivePosition {
 public:
  bool operator==(const ArchivePosition&) const = default;

 private:
  friend class FileServices;
  uint32_t volume_ = 0;
  std::array<char, startup::kExtensionLength> extension_{};
  uint64_t volume_size_ = 0;
  uint64_t offset_ = 0;
};

}  // namespace zop::services
