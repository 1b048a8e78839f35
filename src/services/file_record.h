// A file as the file services hold it: its name record and the state of the
// open file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/host.h"
#include "host/name_record.h"

namespace zop::services {

// Creating a record in a device mode writes to the screen (CON) or nowhere
// (NUL) instead of a file; commands S and T use it.
enum class DeviceMode : uint8_t { kNone, kConsole, kNull };

struct FileRecord {
  host::NameRecord name;
  uint64_t position = 0;  // reads and writes start here and advance it
  uint64_t size = 0;      // as found when opened; grows with writes
  // The size of the file itself while it is known (the archive without
  // volumes): set by the opening, the writes and the size changes of the
  // file services, forgotten after a failure answered Ignore.
  std::optional<uint64_t> size_on_disk;
  DeviceMode device = DeviceMode::kNone;
  bool open = false;
  // The archive records with volumes: which volume is open, counted from the
  // one the archive was opened as (0).
  uint32_t volume = 0;
  std::unique_ptr<host::File> file;  // null for a device, or after an ignored failure
};

}  // namespace zop::services
