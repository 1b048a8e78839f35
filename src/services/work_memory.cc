#include "services/work_memory.h"

namespace zop::services {

void WorkMemory::add_block(size_t slot, size_t size) {
  Block& block = blocks_.at(slot);
  if (block.size != size) {
    // Freed first, so that the old and the new block never take up memory together.
    block.data.reset();
    block.data.reset(new uint8_t[size]);
    block.size = size;
  }
}

void WorkMemory::lay_out(size_t blocks) {
  for (size_t slot = 0; slot < blocks; ++slot) add_block(slot);
}

}  // namespace zop::services
