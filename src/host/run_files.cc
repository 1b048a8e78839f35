/*
 * Gives each directory a run works in a record, looked up by device and inode, and serves work
 * files by name from one of three stores: held descriptors of unnamed files, a locked hidden
 * directory, or memory. create() settles a record's place on disk the first time it is needed,
 * while create_held() needs just the record. Lookups, opens and removals go through find(), which
 * adds nothing. The flock on a hidden directory lasts as long as its descriptor, and this is how
 * reclaim_stale_areas() tells a dead run's leftovers from a live run's.
 */
#include "host/run_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "host/posix_file.h"

namespace zop::host {
namespace {

constexpr mode_t kAreaMode = 0700;
constexpr mode_t kRunFileMode = 0600;
// O_DIRECTORY and O_NOFOLLOW make the open fail on a plain file or a symbolic link that bears an
// area's name, so neither is taken for an area.
constexpr int kAreaFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// No access mode here: create() adds O_RDWR, and open() adds its caller's flags.
constexpr int kFileFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
constexpr std::string_view kAreaKind = "run-";
constexpr int kAreaAttempts = 16;

// Must match the start of the names that hidden_name(kAreaKind) makes, or stale areas would go
// unnoticed.
std::string area_prefix() { return std::string(kHiddenPrefix) + std::string(kAreaKind); }

std::optional<struct stat> status_of(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return status;
}

// Removes the regular files in an area, then the area.
void remove_area(int parent_fd, const std::string& name, int area_fd) {
  // A separate descriptor, because closedir() closes the one given to fdopendir(), while area_fd
  // is still needed for the unlinks and carries the lock.
  const int listing = ::openat(area_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* directory = listing < 0 ? nullptr : ::fdopendir(listing)) {
    // Names are gathered before anything is deleted, since readdir() need not give a steady
    // listing of a directory that changes meanwhile.
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(directory)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
    }
    ::closedir(directory);
    // Without AT_REMOVEDIR a subdirectory is not removed; the area is then not empty and stays as
    // well.
    for (const std::string& file : names) ::unlinkat(area_fd, file.c_str(), 0);
  } else if (listing >= 0) {
    ::close(listing);
  }
  ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

// A second descriptor of an open file; the file's status flags and position
// are shared, and the run's files are read and written at given positions.
int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

// A held unnamed file created again: emptied, and a second descriptor.
int emptied_again(int fd) { return ::ftruncate(fd, 0) == 0 ? duplicate(fd) : -1; }

// An unset, empty or relative TMPDIR falls back to /tmp. The caller owns the descriptor, which is
// -1 when the directory cannot be opened.
int temporary_directory() {
  const char* variable = std::getenv("TMPDIR");
  const std::string path = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

void reclaim_stale_areas(int parent_fd) {
  const int listing = ::openat(parent_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* directory = listing < 0 ? nullptr : ::fdopendir(listing);
  if (directory == nullptr) {
    // fdopendir() takes the descriptor over only when it succeeds.
    if (listing >= 0) ::close(listing);
    return;
  }
  const std::string prefix = area_prefix();
  const std::string replacement = std::string(kHiddenPrefix) + std::string(kReplacementKind);
  std::vector<std::string> candidates;
  std::vector<std::string> replacements;
  while (const struct dirent* entry = ::readdir(directory)) {
    const std::string_view name(entry->d_name);
    if (name.starts_with(prefix)) candidates.emplace_back(name);
    if (name.starts_with(replacement)) replacements.emplace_back(name);
  }
  ::closedir(directory);
  // A replacement that a killed run had named on its way into place: its
  // lock went with the run.
  for (const std::string& name : replacements) {
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name, which the S_ISREG test then
    // turns away.
    const int fd =
        ::openat(parent_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    const std::optional<struct stat> status = status_of(fd);
    struct stat named;
    // The name is looked up again after the lock is taken: between the open and the lock, the
    // owner may have renamed the file into place and let go of it. The name then no longer leads
    // to this inode, and nothing is unlinked.
    if (status && S_ISREG(status->st_mode) && status->st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(parent_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == status->st_ino && named.st_dev == status->st_dev) {
      ::unlinkat(parent_fd, name.c_str(), 0);
    }
    ::close(fd);
  }
  for (const std::string& name : candidates) {
    // A fresh open has a flock of its own, so the attempt below also fails on an area that this
    // same process holds.
    const int fd = ::openat(parent_fd, name.c_str(), kAreaFlags);
    if (fd < 0) continue;
    const std::optional<struct stat> status = status_of(fd);
    // Only the user's own areas; a live run holds the lock of its area.
    if (status && status->st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      remove_area(parent_fd, name, fd);
    }
    ::close(fd);
  }
}

// Each area is emptied while its lock is still held, and parent_fd is closed last because
// remove_area() needs it. An unnamed file lives on while a descriptor handed out by create() or
// open() is still open.
RunFiles::~RunFiles() {
  for (Area& area : areas_) {
    if (area.fd >= 0) {
      remove_area(area.parent_fd, area.name, area.fd);
      ::close(area.fd);
    }
    for (const auto& [name, fd] : area.unnamed) ::close(fd);
    if (area.spare >= 0) ::close(area.spare);
    if (area.parent_fd >= 0) ::close(area.parent_fd);
  }
}

RunFiles::Area* RunFiles::find(int directory_fd) {
  if (areas_.empty()) return nullptr;  // most lookups come before any work file
  const std::optional<struct stat> status = status_of(directory_fd);
  return status ? find(&*status) : nullptr;
}

// Inode numbers are unique only within one device, so both are compared. The pointer stays good
// when areas are added, because a std::list does not move its elements.
RunFiles::Area* RunFiles::find(const struct stat* directory) {
  if (areas_.empty() || directory == nullptr) return nullptr;
  for (Area& area : areas_) {
    if (area.device == directory->st_dev && area.inode == directory->st_ino) return &area;
  }
  return nullptr;
}

// On success the area owns parent_fd; on failure it stays with the caller, who must close it.
bool RunFiles::settle_area(int parent_fd, Area& area, bool hidden_seen) {
  if (hidden_seen) reclaim_stale_areas(parent_fd);
  // The first unnamed file is made at once: it shows whether the file
  // system makes them, and serves the file asked for.
  area.spare = ::openat(parent_fd, ".", O_TMPFILE | O_RDWR | kFileFlags, kRunFileMode);
  if (area.spare >= 0) {
    area.parent_fd = parent_fd;
    return true;
  }
  // spare is -1 here, and make_area() sets area.fd, by which create() later chooses named files.
  return make_area(parent_fd, area);
}

bool RunFiles::make_area(int parent_fd, Area& area) {
  for (int attempt = 0; attempt < kAreaAttempts; ++attempt) {
    const std::string name = hidden_name(kAreaKind);
    if (::mkdirat(parent_fd, name.c_str(), kAreaMode) != 0) {
      // A taken name is worth another try; other errors would most likely meet the next name too.
      if (errno == EEXIST) continue;
      return false;
    }
    const int fd = ::openat(parent_fd, name.c_str(), kAreaFlags);
    // A run reclaiming stale areas may have removed the new directory before it was opened or
    // locked, so another name is tried.
    if (fd < 0) continue;
    // Locked, and still there under its name: a run reclaiming stale areas
    // can no longer take it (one that took it first removed it).
    struct stat named;
    const std::optional<struct stat> locked = status_of(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && locked &&
        ::fstatat(parent_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == locked->st_ino && named.st_dev == locked->st_dev) {
      area.parent_fd = parent_fd;
      area.name = name;
      area.fd = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

RunFiles::Area* RunFiles::area_for(int directory_fd) {
  if (Area* area = find(directory_fd)) return area;
  const std::optional<struct stat> status = status_of(directory_fd);
  if (!status) return nullptr;
  Area& area = areas_.emplace_back();
  area.device = status->st_dev;
  area.inode = status->st_ino;
  return &area;
}

RunFiles::Area* RunFiles::settled_area_for(int directory_fd, bool hidden_seen) {
  Area* area = area_for(directory_fd);
  // A parent_fd that is set marks the place as settled, so this work is done once per directory.
  if (area == nullptr || area->parent_fd >= 0) return area;
  // The area closes its parent_fd in the end, so it gets a descriptor of its own and directory_fd
  // stays the caller's.
  const int here = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || !settle_area(here, *area, hidden_seen)) {
    if (here >= 0) ::close(here);
    // A directory the user may not write: the system's temporary directory.
    const int temporary = temporary_directory();
    // hidden_seen speaks of the caller's directory, so here it is passed as true. The record keeps
    // the original directory's device and inode: two unwritable directories get separate places in
    // /tmp, and equal names in them do not clash.
    if (temporary < 0 || !settle_area(temporary, *area, true)) {
      if (temporary >= 0) ::close(temporary);
      // The record stays with parent_fd at -1, so a later create() tries again.
      return nullptr;
    }
  }
  return area;
}

int RunFiles::create(int directory_fd, const std::string& name, bool hidden_seen) {
  Area* area = settled_area_for(directory_fd, hidden_seen);
  if (area == nullptr) return -1;
  // Drops a file of this name held in memory, so that open_held() no longer finds it.
  area->held.erase(name);
  // Each opening of an unnamed file is a second descriptor of the one held.
  if (const auto held = area->unnamed.find(name); held != area->unnamed.end()) {
    return emptied_again(held->second);
  }
  if (area->fd < 0) {
    // The first file takes the spare and leaves -1 behind; the second finds -1 and opens a new
    // unnamed file.
    int fd = std::exchange(area->spare, -1);
    if (fd < 0) fd = ::openat(area->parent_fd, ".", O_TMPFILE | O_RDWR | kFileFlags, kRunFileMode);
    if (fd < 0) return -1;
    // The map keeps the original and the caller gets a duplicate, so the file outlives the
    // caller's close and can be opened again.
    area->unnamed.emplace(name, fd);
    return duplicate(fd);
  }
  const int fd =
      ::openat(area->fd, name.c_str(), O_RDWR | O_CREAT | O_TRUNC | kFileFlags, kRunFileMode);
  if (fd >= 0) area->files.insert(name);
  return fd;
}

std::unique_ptr<File> RunFiles::create_held(int directory_fd, const std::string& name,
                                            bool hidden_seen) {
  // Asked before area_for(), which would add the record and make the answer false.
  const bool first = find(directory_fd) == nullptr;
  Area* area = area_for(directory_fd);
  if (area == nullptr) return nullptr;
  if (first && hidden_seen) reclaim_stale_areas(directory_fd);
  // A new name yields a null pointer, filled below; a known one keeps its HeldBytes object, which
  // is emptied in place.
  std::shared_ptr<HeldBytes>& held = area->held[name];
  if (!held) held = std::make_shared<HeldBytes>();
  held->empty();
  return std::make_unique<HeldFile>(held);
}

std::unique_ptr<File> RunFiles::open_held(int directory_fd, const std::string& name) {
  const Area* area = find(directory_fd);
  if (area == nullptr) return nullptr;
  const auto held = area->held.find(name);
  if (held == area->held.end()) return nullptr;
  return std::make_unique<HeldFile>(held->second);
}

bool RunFiles::holds(int directory_fd, const std::string& name) {
  if (areas_.empty()) return false;
  const std::optional<struct stat> status = status_of(directory_fd);
  return status && holds(&*status, name);
}

bool RunFiles::holds(const struct stat* directory, const std::string& name) {
  const Area* area = find(directory);
  return area != nullptr && (area->files.count(name) != 0 || area->unnamed.count(name) != 0 ||
                             area->held.count(name) != 0);
}

int RunFiles::open(int directory_fd, const std::string& name, int flags) {
  const Area* area = find(directory_fd);
  if (area == nullptr) return -1;
  if (const auto held = area->unnamed.find(name); held != area->unnamed.end()) {
    // The duplicate keeps the original's read and write access; flags play no part for unnamed
    // files.
    return duplicate(held->second);
  }
  // A file held in memory also ends here with -1; open_held() serves those.
  if (area->files.count(name) == 0) return -1;
  return ::openat(area->fd, name.c_str(), flags | kFileFlags);
}

std::optional<struct stat> RunFiles::status(int directory_fd, const std::string& name) {
  if (areas_.empty()) return std::nullopt;
  const std::optional<struct stat> directory = status_of(directory_fd);
  return directory ? status(&*directory, name) : std::nullopt;
}

std::optional<struct stat> RunFiles::status(const struct stat* directory, const std::string& name) {
  const Area* area = find(directory);
  if (area == nullptr) return std::nullopt;
  if (const auto held = area->unnamed.find(name); held != area->unnamed.end()) {
    return status_of(held->second);
  }
  if (const auto held = area->held.find(name); held != area->held.end()) {
    return held->second->status();
  }
  struct stat result;
  if (area->files.count(name) == 0 ||
      ::fstatat(area->fd, name.c_str(), &result, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return result;
}

bool RunFiles::remove(int directory_fd, const std::string& name) {
  Area* area = find(directory_fd);
  if (area == nullptr) return false;
  if (const auto held = area->unnamed.find(name); held != area->unnamed.end()) {
    // The file goes with its last descriptor.
    ::close(held->second);
    area->unnamed.erase(held);
    return true;
  }
  if (area->held.erase(name) != 0) return true;
  // The name is forgotten before the unlink, so if that fails the result is false and the run no
  // longer knows the file; the destructor tries again when it empties the area.
  if (area->files.erase(name) == 0) return false;
  return ::unlinkat(area->fd, name.c_str(), 0) == 0;
}

}  // namespace zop::host
