#include "host/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/dos_time.h"

namespace zop::host {
namespace {

bool exists(int directory_fd, const std::string& host_name) {
  struct stat status;
  return ::fstatat(directory_fd, host_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The preferred spelling if it exists, else the first name in byte order
// that `same` accepts.
template <typename Same>
std::optional<std::string> choose(int directory_fd, const std::string& preferred, Same same) {
  if (exists(directory_fd, preferred)) return preferred;
  for (const std::string& name : list_names(directory_fd)) {
    if (same(name)) return name;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> list_names(int directory_fd) {
  std::vector<std::string> names;
  const int fd = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* directory = ::fdopendir(fd);
  if (directory == nullptr) {
    ::close(fd);
    return names;
  }
  while (const struct dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> find_spelling(int directory_fd, const FcbName& name) {
  return choose(directory_fd, host_spelling(name), [&](const std::string& host_name) {
    return dos_form_of_host_name(host_name) == name;
  });
}

std::optional<std::string> find_component(int directory_fd, const std::string& component) {
  const std::string wanted = upper_ascii(component);
  return choose(directory_fd, cp437_to_utf8(lower_ascii(wanted)),
                [&](const std::string& host_name) {
                  return upper_ascii(utf8_to_cp437(host_name)) == wanted;
                });
}

std::optional<EntryInfo> inspect(int directory_fd, const std::string& host_name) {
  EntryInfo info;
  if (::fstatat(directory_fd, host_name.c_str(), &info.status, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  info.is_link = S_ISLNK(info.status.st_mode);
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
  return entry;
}

}  // namespace zop::host
