// The work files of one run, kept apart from every other run's. Each
// directory that a run keeps work files in gets a place of the run's own,
// inside it where the directory may be written, else in the system's
// temporary directory ($TMPDIR, or /tmp): files without a name where the
// file system makes them (no other process can reach them, and they vanish
// with the run however it ends), else a hidden area (a directory with
// owner-only access, locked for as long as the run lives). The files are
// reached by their names and the directory they were made for, so the run
// sees them where it put them. An area left by a run that was killed is
// locked by nobody: the next run that keeps work files beside it removes it.
// A run file asked for in memory is held in the process's own memory,
// reached the same way; it needs no place in the directory at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/held_file.h"
#include "host/host.h"

namespace zop::host {

class RunFiles {
 public:
  RunFiles() = default;
  // Removes the run's files and areas.
  ~RunFiles();
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;

  // Creates, or empties, the run file `name` for the directory; the open
  // descriptor (read and write), or -1. `hidden_seen` false: a current
  // listing of the directory found no hidden entry, so none is stale there.
  int create(int directory_fd, const std::string& name, bool hidden_seen = true);
  // The same in the process's memory (host/held_file.h); null when the
  // directory cannot be told. The first one for a directory also removes
  // what killed runs left there (`hidden_seen` as for create()).
  std::unique_ptr<File> create_held(int directory_fd, const std::string& name,
                                    bool hidden_seen = true);
  // The run file `name` of the directory held in memory; null for any other.
  std::unique_ptr<File> open_held(int directory_fd, const std::string& name);
  // Whether the directory has a run file of that name.
  bool holds(int directory_fd, const std::string& name);
  // The same for the directory of that status (null: it could not be read),
  // taken once for several lookups of one operation.
  bool holds(const struct stat* directory, const std::string& name);
  // Opens the run file (`flags` as for open); -1 when it fails.
  int open(int directory_fd, const std::string& name, int flags);
  std::optional<struct stat> status(int directory_fd, const std::string& name);
  std::optional<struct stat> status(const struct stat* directory, const std::string& name);
  bool remove(int directory_fd, const std::string& name);

 private:
  struct Area {
    dev_t device = 0;
    ino_t inode = 0;     // of the directory the files were made for
    int parent_fd = -1;  // where the area lies, or where unnamed files are
                         // made; -1 while the run has only files in memory there
    std::string name;    // the area's hidden name there (none for unnamed files)
    int fd = -1;         // the area, locked; -1 for unnamed files
    int spare = -1;      // an unnamed file made but not yet handed out
    std::set<std::string> files;
    std::map<std::string, int> unnamed;                      // the unnamed files, held open
    std::map<std::string, std::shared_ptr<HeldBytes>> held;  // the files in memory
  };

  Area* find(int directory_fd);
  Area* find(const struct stat* directory);
  // The run's area for the directory, found or new; a new one has no place
  // on the disk yet.
  Area* area_for(int directory_fd);
  // The same with its place on the disk settled; null when none can be had.
  Area* settled_area_for(int directory_fd, bool hidden_seen);
  // Settles the run's place in `parent_fd` (which it then owns): unnamed
  // files where the file system makes them, else a new locked area; false
  // when neither can be had there. Stale areas there are reclaimed first
  // unless `hidden_seen` says there are none.
  static bool settle_area(int parent_fd, Area& area, bool hidden_seen);
  // A new locked area in `parent_fd`; false when none can be made there.
  static bool make_area(int parent_fd, Area& area);

  std::list<Area> areas_;
};

// Removes every hidden area in the directory that no live run holds, and
// every replacement a killed run left under its hidden name.
void reclaim_stale_areas(int parent_fd);

}  // namespace zop::host
