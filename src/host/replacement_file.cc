#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/posix_file.h"

namespace zop::host {
namespace {

constexpr int kFileFlags = O_RDWR | O_CLOEXEC | O_NOCTTY;
constexpr int kNameAttempts = 64;

}  // namespace

ReplacementFile::ReplacementFile(int fd, int directory_fd, std::string target,
                                 std::string temporary, bool replaces,
                                 std::function<void(int directory_fd)> on_placed)
    : PosixFile(fd),
      directory_fd_(directory_fd),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      replaces_(replaces),
      on_placed_(std::move(on_placed)) {}

std::unique_ptr<ReplacementFile> ReplacementFile::create(
    int directory_fd, const std::string& target, mode_t mode, bool replaces,
    std::function<void(int directory_fd)> on_placed) {
  // Opened for reading, so that it can be flushed.
  const int directory = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return nullptr;
  std::string temporary;
  int fd = ::openat(directory, ".", O_TMPFILE | kFileFlags, mode);
  for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
    // No unnamed files here: a hidden name no other run can have chosen.
    temporary = hidden_name(kReplacementKind);
    fd = ::openat(directory, temporary.c_str(), kFileFlags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    if (fd >= 0 && !temporary.empty()) ::unlinkat(directory, temporary.c_str(), 0);
    ::close(directory);
    return nullptr;
  }
  return std::unique_ptr<ReplacementFile>(new ReplacementFile(
      fd, directory, target, std::move(temporary), replaces, std::move(on_placed)));
}

ReplacementFile::~ReplacementFile() {
  if (!closed_ && !temporary_.empty()) ::unlinkat(directory_fd_, temporary_.c_str(), 0);
  ::close(directory_fd_);
}

// Links the open file under `name` in the directory; false when that fails.
bool ReplacementFile::link_as(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd());
  return ::linkat(fd(), "", directory_fd_, name.c_str(), AT_EMPTY_PATH) == 0 ||
         ::linkat(AT_FDCWD, self.c_str(), directory_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool ReplacementFile::put_in_place() {
  // An unnamed file for a name still free takes that name at once.
  if (temporary_.empty() && !replaces_ && link_as(target_)) return true;
  if (temporary_.empty()) {
    // An unnamed file gets a hidden name first, then takes the target's.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = hidden_name(kReplacementKind);
      if (link_as(name)) {
        temporary_ = std::move(name);
        break;
      }
      if (errno != EEXIST) return false;
    }
    if (temporary_.empty()) return false;
  }
  if (::renameat(directory_fd_, temporary_.c_str(), directory_fd_, target_.c_str()) != 0) {
    return false;
  }
  temporary_.clear();
  return true;
}

bool ReplacementFile::close() {
  if (closed_) return false;
  // The data reaches the disk before the name does wherever a file's content
  // is at stake, so that a crash leaves the old file or the new one. A file
  // its writer flushed itself reaches the disk with its name before the
  // close reports success (the writer may delete what it holds next).
  bool ok = apply_stamp() && ((!replaces_ && !flushed_) || ::fsync(fd()) == 0) && put_in_place();
  if (ok && flushed_ && ::fsync(directory_fd_) != 0) ok = false;
  if (!ok) return false;
  closed_ = true;
  if (on_placed_) on_placed_(directory_fd_);
  return close_descriptor();
}

bool ReplacementFile::sync() {
  flushed_ = PosixFile::sync();
  return flushed_;
}

std::unique_ptr<FileLock> ReplacementFile::keep_lock() {
  const int copy = ::fcntl(fd(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return std::make_unique<PosixLock>(copy);
}

}  // namespace zop::host
