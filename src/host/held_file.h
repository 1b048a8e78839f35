// Run files held in the process's own memory: no other process can reach
// them, no system call is made for them, and they go with the process
// however it ends. Each opening is a File over the same bytes, which behave
// as those of a file on the disk: a write past the end fills the gap with
// zeros, the modification time is that of the last write or of the stamp
// applied since.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/host.h"

namespace zop::host {

struct HeldBytes {
  std::vector<uint8_t> bytes;
  struct timespec modified = {};
  struct timespec changed = {};

  // Empties the bytes, as a new file is.
  void empty();
  // What fstat would tell of such a file (owner-only, a regular file).
  struct stat status() const;
};

class HeldFile : public File {
 public:
  explicit HeldFile(std::shared_ptr<HeldBytes> held) : held_(std::move(held)) {}

  size_t read_at(uint64_t position, uint8_t* buffer, size_t count) override;
  // A write the memory cannot take moves nothing.
  size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) override;
  std::optional<uint64_t> size() override;
  bool set_size(uint64_t size) override;
  bool sync() override { return !closed_; }
  void set_stamp(DosStamp stamp) override { stamp_ = stamp; }
  bool apply_stamp_now() override;
  bool close() override;
  std::optional<ChangeStamp> change_stamp() override;

 private:
  std::shared_ptr<HeldBytes> held_;
  std::optional<DosStamp> stamp_;
  bool closed_ = false;
};

}  // namespace zop::host
