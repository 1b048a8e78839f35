// The files a run writes itself, which a disk scan must not select: the
// archive being written (with a backup, the names it may be renamed to;
// with volumes, its further volumes and their backups), the work files and
// the list file. A scan of the archive's own directory with *.* would
// otherwise add the archive to itself while rewriting it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/context.h"
#include "host/host.h"
#include "host/name_record.h"

namespace zop::catalogue {

// A drive and a directory from its root ("\" and "\SUB\"), "." and ".."
// resolved; drive 0 counted as the host drive C:.
struct FullDirectory {
  uint8_t drive = 0;
  std::string path;
  bool operator==(const FullDirectory&) const = default;
};

// The directory a path names now (relative paths from the drive's current
// directory); nullopt when the drive's current directory is unknown.
std::optional<FullDirectory> full_directory(host::Host& host, uint8_t drive, std::string_view path);

class OwnFiles {
 public:
  // Takes the names as they stand now: the directories of relative paths
  // are those current at this moment.
  explicit OwnFiles(const Context& context);

  // Whether the file of this 11-character directory name in `directory` is
  // one of the run's own.
  bool contains(const FullDirectory& directory, const char name[host::kFcbLength]) const;

 private:
  enum class Kind { kExact, kBackup, kVolume };
  struct OwnFile {
    FullDirectory directory;
    std::string name;  // 11 characters
    Kind kind = Kind::kExact;
  };

  void add(host::Host& host, const host::NameRecord& record, std::string_view path, Kind kind);
  static bool matches(const OwnFile& own, std::string_view name);

  std::vector<OwnFile> files_;
};

}  // namespace zop::catalogue
