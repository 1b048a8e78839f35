/*
 * Classifies host directory entries for a DOS-style search and turns them into DOS directory
 * entries. inspect fills an EntryInfo that the other functions read: its kind settles admission,
 * attribute and size, and its status supplies time stamp and identity. count_tree works apart from
 * these, walking a tree by open descriptors and adding to the counters it is handed.
 */
#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/dos_time.h"

namespace zop::host {
std::optional<EntryInfo> inspect(int directory_fd, const std::string& host_name) {
  EntryInfo info;
  if (::fstatat(directory_fd, host_name.c_str(), &info.status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  info.is_link = S_ISLNK(info.status.st_mode);
  // The first call looked at the link itself; this one replaces the status with the target's, so
  // size, time and permissions are those of the target.
  if (info.is_link && ::fstatat(directory_fd, host_name.c_str(), &info.status, 0) != 0) {
    return info;  // dangling: kOther
  }
  if (S_ISREG(info.status.st_mode)) {
    info.kind = EntryKind::kFile;
  } else if (S_ISDIR(info.status.st_mode) && !info.is_link) {
    info.kind = EntryKind::kDirectory;
  }
  return info;
}

bool admitted(EntryKind kind, uint8_t attribute_mask) {
  switch (kind) {
    case EntryKind::kFile:
      return true;
    case EntryKind::kDirectory:
      return (attribute_mask & kAttrDirectory) != 0;
    case EntryKind::kOther:
      return false;
  }
  return false;
}

uint8_t dos_attribute(const EntryInfo& info) {
  uint8_t attribute = info.kind == EntryKind::kDirectory ? kAttrDirectory : kAttrArchive;
  // Only the owner's write bit matters: mode 0444 gives read-only, 0644 does not, whoever runs the
  // program.
  if (info.kind == EntryKind::kFile && (info.status.st_mode & S_IWUSR) == 0) {
    attribute |= kAttrReadOnly;
  }
  return attribute;
}

DirEntry make_dir_entry(const FcbName& name, const EntryInfo& info) {
  DirEntry entry;
  std::copy(name.begin(), name.end(), entry.name);
  entry.attribute = dos_attribute(info);
  entry.stamp = dos_stamp_of(info.status.st_mtim.tv_sec);
  entry.size = info.kind == EntryKind::kFile ? static_cast<uint64_t>(info.status.st_size) : 0;
  // Device and inode numbers are unique only as a pair. A link to a file gets the identity of its
  // target.
  entry.identity = {static_cast<uint64_t>(info.status.st_dev),
                    static_cast<uint64_t>(info.status.st_ino)};
  return entry;
}

std::optional<PassedOver::Reason> reason_not_a_file(const EntryInfo& info) {
  const mode_t mode = info.status.st_mode;
  // A link whose target was reached has the target's type here, so a link type still present means
  // the target could not be examined.
  if (info.is_link && S_ISLNK(mode)) return PassedOver::Reason::kBrokenLink;
  if (S_ISFIFO(mode)) return PassedOver::Reason::kFifo;
  if (S_ISSOCK(mode)) return PassedOver::Reason::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return PassedOver::Reason::kDevice;
  return std::nullopt;
}

namespace {

constexpr int kCountedDepth = 64;

// Takes over fd: closedir releases it together with the listing, and it is closed directly when no
// listing could be made.
void count_below(int fd, int depth, PassedOver& directory) {
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return;
  }
  while (const struct dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat status;
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Links are not followed here, so a link to a directory counts as a file, as do FIFOs and
    // devices.
    if (!S_ISDIR(status.st_mode)) {
      ++directory.files_inside;
      continue;
    }
    ++directory.directories_inside;
    // A directory at depth 64 is counted but not opened. Each level keeps its listing open during
    // the recursion, so the limit also bounds descriptors and stack.
    if (depth == kCountedDepth) continue;
    const int below = ::openat(::dirfd(listing), entry->d_name,
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (below >= 0) count_below(below, depth + 1, directory);
  }
  ::closedir(listing);
}

}  // namespace

void count_tree(int directory_fd, const std::string& host_name, PassedOver& directory) {
  const int fd = ::openat(directory_fd, host_name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) count_below(fd, 1, directory);
}

}  // namespace zop::host
