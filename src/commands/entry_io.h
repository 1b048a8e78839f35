// The extract commands' side of the decoder: the entry's stored bytes read
// from the archive (the file services cut them to the entry-data limit) and
// ungarbled, and the destination written through the entry checksum with a
// count of the bytes it took.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/byte_io.h"
#include "services/file_services.h"
#include "services/garbling.h"

namespace zop::commands {

// Stored bytes of the entry being extracted. A stored entry is copied with
// exact reads: an archive that ends inside its data ends the run with
// "\r\nCan't read next record from " and the archive's name.
class StoredBytes final : public codec::ByteSource {
 public:
  StoredBytes(services::FileServices& files, services::Garbler& garbler, bool exact)
      : files_(files), garbler_(garbler), exact_(exact) {}
  size_t read(uint8_t* buffer, size_t count) override {
    size_t got = count;
    if (exact_) {
      files_.read_exactly(buffer, count);
    } else {
      got = files_.read(buffer, count);
    }
    garbler_.apply(buffer, got);
    return got;
  }

 private:
  services::FileServices& files_;
  services::Garbler& garbler_;
  bool exact_;
};

class CountedDestination final : public codec::ByteSink {
 public:
  explicit CountedDestination(services::FileServices& files) : files_(files) {}
  void write(const uint8_t* buffer, size_t count) override {
    written_ += files_.write_with_checksum(buffer, count);
  }
  uint64_t written() const { return written_; }

 private:
  services::FileServices& files_;
  uint64_t written_ = 0;
};

}  // namespace zop::commands
