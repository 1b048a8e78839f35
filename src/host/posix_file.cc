/*
 * Reads, writes, sizes and stamps a host file through one descriptor, with positions given on each
 * call. One cached fstat result answers size, change stamp and identity queries; transfers,
 * resizing, stamping and closing drop it first, even if they then fail. A stamp set earlier is
 * only stored until apply_stamp writes it, which close does before giving up the descriptor.
 */
#include "host/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "host/dos_time.h"

namespace zop::host {
namespace {

// Positions beyond what off_t holds cannot be reached.
bool fits_offset(uint64_t position, size_t count) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  // Testing the position first keeps the subtraction from wrapping, and no sum is formed that
  // could overflow.
  return position <= kMax && count <= kMax - position;
}

}  // namespace

template <typename Step>
size_t PosixFile::transfer(uint64_t position, size_t count, Step step) {
  if (fd_ < 0 || !fits_offset(position, count)) return 0;
  size_t done = 0;
  while (done < count) {
    const ssize_t moved = step(done, static_cast<off_t>(position + done));
    if (moved < 0 && errno == EINTR) continue;
    // End of file and errors other than EINTR both end the loop, so a short count does not tell
    // them apart. If 100 bytes are asked for and steps move 60 and then 0, the result is 60.
    if (moved <= 0) break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<struct stat> PosixFile::status() {
  if (known_) return known_;
  struct stat status;
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) return std::nullopt;
  known_ = status;
  return status;
}

size_t PosixFile::read_at(uint64_t position, uint8_t* buffer, size_t count) {
  known_.reset();
  return transfer(position, count, [&](size_t done, off_t at) {
    return ::pread(fd_, buffer + done, count - done, at);
  });
}

size_t PosixFile::write_at(uint64_t position, const uint8_t* buffer, size_t count) {
  known_.reset();
  return transfer(position, count, [&](size_t done, off_t at) {
    return ::pwrite(fd_, buffer + done, count - done, at);
  });
}

std::optional<uint64_t> PosixFile::size() {
  const std::optional<struct stat> found = status();
  if (!found) return std::nullopt;
  return static_cast<uint64_t>(found->st_size);
}

bool PosixFile::set_size(uint64_t size) {
  known_.reset();
  if (fd_ < 0 || !fits_offset(size, 0)) return false;
  return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

bool PosixFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void PosixFile::set_stamp(DosStamp stamp) { stamp_ = stamp; }

bool PosixFile::apply_stamp() {
  known_.reset();
  if (fd_ < 0) return false;
  if (!stamp_) return true;
  // Conversion is skipped while time and date equal those converted last, but the file is still
  // stamped, since later writes move its modification time.
  if (!converted_stamp_ || converted_stamp_->time != stamp_->time ||
      converted_stamp_->date != stamp_->date) {
    converted_time_ = host_time_of(*stamp_);
    converted_stamp_ = stamp_;
  }
  const struct timespec times[2] = {{0, UTIME_OMIT}, {converted_time_, 0}};  // access time stays
  return ::futimens(fd_, times) == 0;
}

bool PosixFile::close_descriptor() {
  known_.reset();
  if (fd_ < 0) return false;
  const bool ok = ::close(fd_) == 0;
  // Cleared even when close fails, so the destructor cannot close a number the system may have
  // given to another file.
  fd_ = -1;
  return ok;
}

bool PosixFile::close() {
  if (fd_ < 0) return false;
  const bool stamped = apply_stamp();
  // The descriptor is closed first in this expression, so a failed stamp still releases it and is
  // then reported as false.
  return close_descriptor() && stamped;
}

std::optional<ChangeStamp> PosixFile::change_stamp() {
  const std::optional<struct stat> found = status();
  if (!found) return std::nullopt;
  constexpr int64_t kNanoseconds = 1000000000;
  // Times become single nanosecond counts: 2 seconds and 5 nanoseconds give 2000000005.
  return ChangeStamp{static_cast<uint64_t>(found->st_size),
                     found->st_mtim.tv_sec * kNanoseconds + found->st_mtim.tv_nsec,
                     found->st_ctim.tv_sec * kNanoseconds + found->st_ctim.tv_nsec};
}

FileIdentity PosixFile::identity() {
  const std::optional<struct stat> found = status();
  if (!found) return {};
  return {static_cast<uint64_t>(found->st_dev), static_cast<uint64_t>(found->st_ino)};
}

}  // namespace zop::host
