/*
 * Serves reads, writes, resizing and stamps from a byte vector that several openings can share.
 * Each opening has its own closed flag, so closing one ends its access and leaves the bytes to the
 * others. Writes and size changes set both times to the present; a stamp waits in its opening
 * until apply_stamp_now or close puts it over the modification time.
 */
#include "host/held_file.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "host/dos_time.h"

namespace zop::host {
namespace {

constexpr mode_t kHeldFileMode = S_IFREG | 0600;

struct timespec present_time() {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Sizes a vector cannot hold cannot be reached.
bool fits(uint64_t position, size_t count, const std::vector<uint8_t>& bytes) {
  // Subtracts rather than adds, since position + count could wrap around in 64 bits and pass.
  return position <= bytes.max_size() && count <= bytes.max_size() - position;
}

}  // namespace

void HeldBytes::empty() {
  bytes.clear();
  bytes.shrink_to_fit();
  modified = changed = present_time();
}

struct stat HeldBytes::status() const {
  struct stat result = {};
  result.st_mode = kHeldFileMode;
  result.st_nlink = 1;
  result.st_size = static_cast<off_t>(bytes.size());
  result.st_mtim = modified;
  result.st_ctim = changed;
  return result;
}

size_t HeldFile::read_at(uint64_t position, uint8_t* buffer, size_t count) {
  const std::vector<uint8_t>& bytes = held_->bytes;
  if (closed_ || position >= bytes.size()) return 0;
  // The check above keeps this difference from wrapping; of 10 bytes, a read of 8 at position 6
  // moves 4.
  const size_t moved = std::min<uint64_t>(count, bytes.size() - position);
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(position), moved, buffer);
  return moved;
}

size_t HeldFile::write_at(uint64_t position, const uint8_t* buffer, size_t count) {
  std::vector<uint8_t>& bytes = held_->bytes;
  if (closed_ || count == 0 || !fits(position, count, bytes)) return 0;
  try {
    // Growing first fills any gap with zeros: 3 bytes at position 10 of a 4-byte file make it 13
    // long, with 4 to 9 zero.
    if (bytes.size() < position + count) bytes.resize(position + count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::copy_n(buffer, count, bytes.begin() + static_cast<ptrdiff_t>(position));
  held_->modified = held_->changed = present_time();
  return count;
}

std::optional<uint64_t> HeldFile::size() {
  if (closed_) return std::nullopt;
  return held_->bytes.size();
}

bool HeldFile::set_size(uint64_t size) {
  if (closed_ || !fits(size, 0, held_->bytes)) return false;
  try {
    held_->bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  held_->modified = held_->changed = present_time();
  return true;
}

bool HeldFile::apply_stamp_now() {
  if (closed_) return false;
  if (stamp_) {
    held_->modified = {host_time_of(*stamp_), 0};
    held_->changed = present_time();
  }
  return true;
}

bool HeldFile::close() {
  // Comes before the flag is set, since a closed opening refuses the stamp; a second close
  // therefore returns false.
  const bool stamped = apply_stamp_now();
  closed_ = true;
  return stamped;
}

std::optional<ChangeStamp> HeldFile::change_stamp() {
  if (closed_) return std::nullopt;
  constexpr int64_t kNanoseconds = 1000000000;
  const HeldBytes& held = *held_;
  return ChangeStamp{held.bytes.size(), held.modified.tv_sec * kNanoseconds + held.modified.tv_nsec,
                     held.changed.tv_sec * kNanoseconds + held.changed.tv_nsec};
}

}  // namespace zop::host
