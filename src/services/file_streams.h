// The file services as the byte sources and sinks of the codec and the
// encoder: reads from the current source (garbled data is ungarbled by the
// caller's choice), writes to the current destination, optionally through
// the entry checksum. A pending break or an Abort answer throws through the
// codec, which holds nothing that would leak.
#pragma once

#include "codec/byte_io.h"
#include "services/file_services.h"
#include "services/garbling.h"

namespace zop::services {

class CurrentSourceReader final : public codec::ByteSource {
 public:
  // With a garbler, every byte read is passed through it.
  explicit CurrentSourceReader(FileServices& files, Garbler* garbler = nullptr)
      : files_(files), garbler_(garbler) {}
  size_t read(uint8_t* buffer, size_t count) override {
    size_t got = files_.read(buffer, count);
    if (garbler_) garbler_->apply(buffer, got);
    return got;
  }

 private:
  FileServices& files_;
  Garbler* garbler_;
};

class DestinationWriter final : public codec::ByteSink {
 public:
  // With `checksum`, the bytes go through write-and-checksum.
  DestinationWriter(FileServices& files, bool checksum) : files_(files), checksum_(checksum) {}
  void write(const uint8_t* buffer, size_t count) override {
    if (checksum_) {
      files_.write_with_checksum(buffer, count);
    } else {
      files_.write(buffer, count);
    }
  }

 private:
  FileServices& files_;
  bool checksum_;
};

}  // namespace zop::services
