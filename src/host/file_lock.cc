#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix_file.h"

namespace zop::host {
namespace {

constexpr mode_t kLockedFileMode = 0666;  // less the umask
constexpr int kLockOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
// A name renamed over again and again while the lock is taken is given up
// after this many turns (reported as busy).
constexpr int kLockTurns = 16;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

PosixLock::~PosixLock() {
  if (fd_ >= 0) ::close(fd_);
}

Host::LockResult lock_file(int directory_fd, const std::string& name, LockMode mode, bool create) {
  Host::LockResult result;
  const int operation = (mode == LockMode::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (int turn = 0; turn < kLockTurns; ++turn) {
    int fd = ::openat(directory_fd, name.c_str(), kLockOpenFlags);
    bool created = false;
    if (fd < 0 && errno == ENOENT && create) {
      fd = ::openat(directory_fd, name.c_str(), kLockOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW,
                    kLockedFileMode);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) continue;  // another run created it just now
    }
    if (fd < 0) return result;
    struct stat locked;
    if (::flock(fd, operation) != 0) {
      ::close(fd);
      if (errno == EWOULDBLOCK) result.busy = true;
      return result;
    }
    // The name may have been given to another file while this one was
    // opened and locked (a run that held it replaced it): lock that one.
    struct stat named;
    if (::fstat(fd, &locked) != 0 || ::fstatat(directory_fd, name.c_str(), &named, 0) != 0 ||
        !same_file(locked, named)) {
      ::close(fd);
      continue;
    }
    result.lock = std::make_unique<PosixLock>(fd);
    result.created = created;
    return result;
  }
  result.busy = true;
  return result;
}

}  // namespace zop::host
