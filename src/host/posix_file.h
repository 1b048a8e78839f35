// An open host file behind the File interface.
#pragma once

#include <optional>

#include "host/host.h"

namespace zop::host {

class PosixFile : public File {
 public:
  // Takes ownership of the open descriptor.
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  size_t read_at(uint64_t position, uint8_t* buffer, size_t count) override;
  size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) override;
  std::optional<uint64_t> size() override;
  bool set_size(uint64_t size) override;
  bool sync() override;
  void set_stamp(DosStamp stamp) override;
  bool close() override;

 private:
  // Moves `count` bytes from `position` on by repeated steps (pread or
  // pwrite of the rest); the count moved.
  template <typename Step>
  size_t transfer(uint64_t position, size_t count, Step step);

  int fd_;
  std::optional<DosStamp> stamp_;
};

}  // namespace zop::host
