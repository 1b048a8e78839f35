// An open host file behind the File interface.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/hidden_names.h"
#include "host/host.h"

namespace zop::host {

class PosixFile : public File {
 public:
  // Takes ownership of the open descriptor.
  explicit PosixFile(int fd) : fd_(fd) {}
  // With the status the descriptor was found to have as it was opened. The
  // status found last serves for the file's size, change stamp and identity
  // until the next transfer or change through it.
  PosixFile(int fd, const struct stat& opened) : fd_(fd), known_(opened) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  size_t read_at(uint64_t position, uint8_t* buffer, size_t count) override;
  size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) override;
  std::optional<uint64_t> size() override;
  bool set_size(uint64_t size) override;
  bool sync() override;
  void set_stamp(DosStamp stamp) override;
  bool apply_stamp_now() override { return apply_stamp(); }
  bool close() override;
  std::optional<ChangeStamp> change_stamp() override;
  FileIdentity identity() override;

 protected:
  // Applies a pending stamp; false when that failed.
  bool apply_stamp();
  // Closes the descriptor; false when that failed.
  bool close_descriptor();
  int fd() const { return fd_; }

 private:
  // Moves `count` bytes from `position` on by repeated steps (pread or
  // pwrite of the rest); the count moved.
  template <typename Step>
  size_t transfer(uint64_t position, size_t count, Step step);

  // The file's present status (the one found last while it serves).
  std::optional<struct stat> status();

  int fd_;
  std::optional<struct stat> known_;
  std::optional<DosStamp> stamp_;
  // The host time of the stamp applied last: a file stamped after every
  // entry (the archive) converts each new stamp once.
  std::optional<DosStamp> converted_stamp_;
  time_t converted_time_ = 0;
};

}  // namespace zop::host

namespace zop::host {

// An advisory lock held through an open descriptor of the locked file.
class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override;
  PosixLock(const PosixLock&) = delete;
  PosixLock& operator=(const PosixLock&) = delete;

 private:
  int fd_;
};

// Locks the file `name` of the directory without waiting; with `create`, a
// missing file is created empty (mode 0666 less the umask) first.
Host::LockResult lock_file(int directory_fd, const std::string& name, LockMode mode, bool create);

// A new file written beside `target` in a directory (as an unnamed file
// where the file system has them, else under a hidden name), holding an
// exclusive lock from the start; a successful close puts it in place of
// `target` in one rename. Destroyed unclosed, it leaves nothing behind.
class ReplacementFile : public PosixFile {
 public:
  // `on_placed` is called once the file holds the name.
  static std::unique_ptr<ReplacementFile> create(int directory_fd, const std::string& target,
                                                 mode_t mode, bool replaces,
                                                 std::function<void(int directory_fd)> on_placed);
  ~ReplacementFile() override;

  bool sync() override;
  bool close() override;
  std::unique_ptr<FileLock> keep_lock() override;

 private:
  ReplacementFile(int fd, int directory_fd, std::string target, std::string temporary,
                  bool replaces, std::function<void(int directory_fd)> on_placed);
  bool put_in_place();
  bool link_as(const std::string& name);

  int directory_fd_;
  std::string target_;
  std::string temporary_;  // the hidden name; empty for an unnamed file
  bool replaces_;          // a file had the name: flushed before the rename
  bool flushed_ = false;   // its writer flushed it: so is the directory after the rename
  std::function<void(int directory_fd)> on_placed_;
  bool closed_ = false;
};

}  // namespace zop::host
