// The drives of the host: C: (and the default drive 0) is the host file
// system from "/", with the process's working directory as its current
// directory; another letter X is a drive only when the environment variable
// ZOP_DRIVE_X names a host directory, which is its root and its current
// directory at start. Each drive holds its current directory as an open
// directory and the host names leading to it from the root, so it may have
// any length.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/directory_index.h"

namespace zop::host {

inline constexpr int kDefaultDrive = 0;
inline constexpr int kHostDrive = 3;   // C:
inline constexpr int kLastDrive = 26;  // Z:

class Drive {
 public:
  // Opens the drive at `root` with its current directory `start` (host names
  // below the root); missing() when the root is no directory.
  Drive(const std::string& root, std::vector<std::string> start);
  Drive() = default;
  ~Drive();
  Drive(Drive&& other) noexcept;
  Drive& operator=(Drive&& other) noexcept;

  bool missing() const { return current_fd_ < 0; }
  // The current directory, for the *at() calls.
  int fd() const { return current_fd_; }
  const std::vector<std::string>& components() const { return components_; }

  // Moves to a DOS path ("\" separated, from the root when it begins with
  // "\"); nothing changes when any step fails.
  bool change_directory(const std::string& dos_path, DirectoryIndex& index);
  // Moves to a DOS path below the current directory, each level opened from
  // the one before without following a symbolic link; nothing changes when
  // any step fails.
  bool change_directory_below(const std::string& dos_path, DirectoryIndex& index);
  // Moves to host names below the root, taken exactly: to the directory
  // open when remember_current() last saw these names, else by the names.
  bool change_to_components(std::vector<std::string> components);
  // Keeps the current directory open for a return to it by its names, so
  // that the return reaches it even when a directory on its way was
  // renamed or replaced by a link meanwhile.
  void remember_current();

 private:
  void close_fds();
  // Makes the open directory `fd` the current one (false when it is -1).
  bool move_to(int fd, std::vector<std::string> components);
  // Opens the directory reached from the root through `components`.
  int open_from_root(const std::vector<std::string>& components) const;

  int root_fd_ = -1;
  int current_fd_ = -1;
  std::vector<std::string> components_;
  // The directories remembered last, most recent first.
  struct Remembered {
    std::vector<std::string> components;
    int fd = -1;
  };
  static constexpr size_t kRemembered = 16;
  std::vector<Remembered> remembered_;
};

class Drives {
 public:
  // `environment` looks up a variable (nullopt when unset).
  explicit Drives(const std::function<std::optional<std::string>(const std::string&)>& environment);
  // The drive, or nullptr when it is missing.
  Drive* find(int drive);

 private:
  std::array<Drive, kLastDrive + 1> drives_;
};

}  // namespace zop::host
