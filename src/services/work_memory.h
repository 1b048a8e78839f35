// Work memory: up to twelve work blocks of at most 64 KiB, laid out anew for
// each phase of a run. The blocks are ordinary allocations; a failed
// allocation throws std::bad_alloc, which the run's entry turns into the
// error exit with "\r\nFree memory too small". Blocks are not cleared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zop::services {

inline constexpr size_t kWorkBlockSize = 65536;
inline constexpr size_t kWorkSlotCount = 12;

class WorkMemory {
 public:
  // Places `blocks` blocks of 64 KiB into slots 0, 1, ...; the own-part size
  // of the phase has no meaning for ordinary allocations.
  void lay_out(size_t blocks);
  // One more block of the given size in a slot.
  void add_block(size_t slot, size_t size = kWorkBlockSize);
  std::span<uint8_t> block(size_t slot) { return {blocks_[slot].data.get(), blocks_[slot].size}; }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
  };
  std::array<Block, kWorkSlotCount> blocks_;
};

}  // namespace zop::services
