/*
 * Maps DOS drives to host directories and moves each drive's current directory. A drive owns open
 * descriptors for its root and its current directory, and keeps the host names leading from one to
 * the other beside them. A change of directory first opens the target under a new descriptor and
 * then hands it to move_to with the matching names, so a failed change leaves the drive where it
 * was. Typed path parts are turned into host names by the DirectoryIndex.
 */
#include "host/drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace zop::host {
namespace {

// O_PATH gives a descriptor that only marks a place, so a directory one may enter but not list can
// still be current; reading it takes a second open of ".".
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr char kDriveVariable[] = "ZOP_DRIVE_";

// Opens the directory `name` below `parent`, following a symbolic link: a
// path the user names may pass through them.
int open_below(int parent, const std::string& name) {
  // Opening with O_PATH does not check search permission on the directory itself, so it is asked
  // for here.
  if (::faccessat(parent, name.c_str(), X_OK, 0) != 0) return -1;
  return ::openat(parent, name.c_str(), kDirectoryFlags);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // Empty parts are kept, "A\\B" giving "A", "" and "B"; change_directory relies on this to
    // refuse doubled separators.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> working_directory_components() {
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path || path.get()[0] != '/') return {};
  std::vector<std::string> components;
  for (std::string& part : split(path.get() + 1, '/')) {
    if (!part.empty()) components.push_back(std::move(part));
  }
  return components;
}

}  // namespace

Drive::Drive(const std::string& root, std::vector<std::string> start) {
  root_fd_ = ::open(root.c_str(), kDirectoryFlags);
  if (root_fd_ < 0) return;
  current_fd_ = open_from_root(start);
  if (current_fd_ < 0) {
    // The start directory could not be opened: the drive begins at its root, and the names are
    // cleared to agree with the descriptor.
    start.clear();
    current_fd_ = ::openat(root_fd_, ".", kDirectoryFlags);
  }
  components_ = std::move(start);
}

Drive::~Drive() { close_fds(); }

Drive::Drive(Drive&& other) noexcept { *this = std::move(other); }

Drive& Drive::operator=(Drive&& other) noexcept {
  if (this != &other) {
    close_fds();
    // The source is left with -1 and an empty list, so that its destructor does not close
    // descriptors now owned here.
    root_fd_ = std::exchange(other.root_fd_, -1);
    current_fd_ = std::exchange(other.current_fd_, -1);
    components_ = std::move(other.components_);
    remembered_ = std::move(other.remembered_);
    other.remembered_.clear();
  }
  return *this;
}

void Drive::close_fds() {
  for (const Remembered& place : remembered_) ::close(place.fd);
  remembered_.clear();
  if (current_fd_ >= 0) ::close(current_fd_);
  if (root_fd_ >= 0) ::close(root_fd_);
  current_fd_ = root_fd_ = -1;
}

// Returns a new descriptor the caller must close, or -1; each intermediate one is closed as soon
// as the next step is opened.
int Drive::open_from_root(const std::vector<std::string>& components) const {
  int fd = ::openat(root_fd_, ".", kDirectoryFlags);
  for (const std::string& name : components) {
    if (fd < 0) return -1;
    const int next = open_below(fd, name);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// Takes ownership of `fd`. A negative one means the change failed, and nothing is altered.
bool Drive::move_to(int fd, std::vector<std::string> components) {
  if (fd < 0) return false;
  ::close(current_fd_);
  current_fd_ = fd;
  components_ = std::move(components);
  return true;
}

void Drive::remember_current() {
  if (missing()) return;
  // Duplicated before the list is touched, so a failure here loses no remembered place; the copy
  // also outlives the next move_to, which closes the current descriptor.
  const int fd = ::fcntl(current_fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  for (auto place = remembered_.begin(); place != remembered_.end(); ++place) {
    if (place->components == components_) {
      ::close(place->fd);
      remembered_.erase(place);
      break;
    }
  }
  if (remembered_.size() == kRemembered) {
    ::close(remembered_.back().fd);
    remembered_.pop_back();
  }
  remembered_.insert(remembered_.begin(), Remembered{components_, fd});
}

bool Drive::change_to_components(std::vector<std::string> components) {
  if (missing()) return false;
  for (const Remembered& place : remembered_) {
    if (place.components == components) {
      // The remembered descriptor is duplicated, since the list keeps its own, and the path need
      // not be walked again.
      return move_to(::fcntl(place.fd, F_DUPFD_CLOEXEC, 0), std::move(components));
    }
  }
  const int fd = open_from_root(components);
  return move_to(fd, std::move(components));
}

bool Drive::change_directory(const std::string& dos_path, DirectoryIndex& index) {
  if (missing()) return false;
  std::string rest = dos_path;
  std::vector<std::string> components = components_;
  if (!rest.empty() && rest[0] == '\\') {
    components.clear();
    rest.erase(0, 1);
  }
  // One trailing backslash is allowed; for "\" alone nothing is left by now and the target is the
  // root.
  if (!rest.empty() && rest.back() == '\\') rest.pop_back();
  int fd = components.empty() ? ::openat(root_fd_, ".", kDirectoryFlags)
                              : ::openat(current_fd_, ".", kDirectoryFlags);
  if (!rest.empty()) {
    for (const std::string& part : split(rest, '\\')) {
      if (fd < 0) break;
      if (part == ".") continue;
      // ".." drops the last name and walks again from the root instead of opening the host's "..",
      // which after a symbolic link would lead to the parent of the link's target. From HOME\A,
      // "..\B" reopens HOME and looks up B there. An empty part, or ".." at the root, fails the
      // whole change.
      if (part == ".." || part.empty()) {
        ::close(fd);
        fd = -1;
        if (part.empty() || components.empty()) break;
        components.pop_back();
        fd = open_from_root(components);
        continue;
      }
      const std::optional<std::string> name = index.component(fd, part);
      const int next = name ? open_below(fd, *name) : -1;
      ::close(fd);
      fd = next;
      if (name) components.push_back(*name);
    }
  }
  return move_to(fd, std::move(components));
}

// Only descends: an empty part, "." or ".." fails the change, and so does an empty path, which
// splits into one empty part.
bool Drive::change_directory_below(const std::string& dos_path, DirectoryIndex& index) {
  if (missing()) return false;
  std::vector<std::string> components = components_;
  int fd = ::openat(current_fd_, ".", kDirectoryFlags);
  for (const std::string& part : split(dos_path, '\\')) {
    if (fd < 0) break;
    const std::optional<std::string> name =
        part.empty() || part == "." || part == ".." ? std::nullopt : index.component(fd, part);
    // Opened for reading, so that a symbolic link is refused rather than
    // opened as itself; and it must be a directory one may enter.
    const int next = name ? ::openat(fd, name->c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)
                          : -1;
    ::close(fd);
    fd = next >= 0 && ::faccessat(next, ".", X_OK, 0) == 0 ? next : -1;
    if (fd < 0 && next >= 0) ::close(next);
    if (name) components.push_back(*name);
  }
  return move_to(fd, std::move(components));
}

Drives::Drives(const std::function<std::optional<std::string>(const std::string&)>& environment) {
  drives_[kHostDrive] = Drive("/", working_directory_components());
  for (int drive = 1; drive <= kLastDrive; ++drive) {
    // The host drive is already set, so no environment variable can replace it.
    if (drive == kHostDrive) continue;
    const std::string letter(1, static_cast<char>('A' + drive - 1));
    const std::optional<std::string> root = environment(kDriveVariable + letter);
    if (root && !root->empty()) drives_[drive] = Drive(*root, {});
  }
}

Drive* Drives::find(int drive) {
  if (drive == kDefaultDrive) drive = kHostDrive;
  if (drive < 1 || drive > kLastDrive || drives_[drive].missing()) return nullptr;
  return &drives_[drive];
}

}  // namespace zop::host
