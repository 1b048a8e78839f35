/*
 * Each input byte is added to one state byte and, plus one, exclusive-ored into the next,
 * cyclically.
 */
#include "services/checksum.h"

namespace zop::services {

void EntryChecksum::update(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = data[i];
    state_[position_] = static_cast<uint8_t>(state_[position_] + b);
    position_ = (position_ + 1) & 3;
    state_[position_] ^= static_cast<uint8_t>(b + 1);
  }
}

}  // namespace zop::services
