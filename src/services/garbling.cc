/*
 * XORs each byte with one password character rotated right by a bit and with the character after
 * it, the position carrying over between calls.
 */
#include "services/garbling.h"

namespace zop::services {

void Garbler::apply(uint8_t* data, size_t count) {
  if (!on()) return;
  const size_t n = password_.size();
  for (size_t i = 0; i < count; ++i) {
    uint8_t key = static_cast<uint8_t>(password_[position_]);
    uint8_t rotated = static_cast<uint8_t>((key >> 1) | (key << 7));
    uint8_t x = data[i] ^ rotated;
    // The last character wraps to the first: "AB" pairs A with B, then B with A.
    position_ = position_ + 1 == n ? 0 : position_ + 1;
    data[i] = x ^ static_cast<uint8_t>(password_[position_]);
  }
}

}  // namespace zop::services
