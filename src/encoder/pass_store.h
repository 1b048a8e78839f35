// Where the passes over one entry keep the files they hand each other: the
// token file and the two trial streams. The program keeps them in its work
// files; tests, benchmarks and fuzzers keep them in memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/byte_io.h"
#include "codec/memory_io.h"

namespace zop::encoder {

enum class PassFile : uint8_t {
  kTokens,       // the token file the next encoding pass reads
  kFirstTrial,   // the stream of the first optimisation pass
  kSecondTrial,  // the stream of the second
};
inline constexpr size_t kPassFileCount = 3;

class PassStore {
 public:
  virtual ~PassStore() = default;
  // Starts `file` anew and empty; the sink serves until close(file).
  virtual codec::ByteSink& create(PassFile file) = 0;
  // Reads `file` from its first byte; the source serves until close(file).
  virtual codec::ByteSource& open(PassFile file) = 0;
  virtual void close(PassFile file) = 0;
};

class MemoryPassStore final : public PassStore {
 public:
  codec::ByteSink& create(PassFile file) override {
    Slot& slot = slot_of(file);
    slot.reader.reset();
    slot.writer.emplace();
    return *slot.writer;
  }
  codec::ByteSource& open(PassFile file) override {
    Slot& slot = slot_of(file);
    return slot.reader.emplace(slot.writer ? slot.writer->bytes : slot.empty);
  }
  void close(PassFile file) override { slot_of(file).reader.reset(); }
  // What the passes last wrote into `file`.
  const std::vector<uint8_t>& bytes(PassFile file) {
    Slot& slot = slot_of(file);
    return slot.writer ? slot.writer->bytes : slot.empty;
  }

 private:
  struct Slot {
    std::optional<codec::VectorSink> writer;
    std::optional<codec::MemorySource> reader;
    std::vector<uint8_t> empty;
  };
  Slot& slot_of(PassFile file) { return slots_[static_cast<size_t>(file)]; }
  std::array<Slot, kPassFileCount> slots_;
};

}  // namespace zop::encoder
