#include "services/checksum.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zop::services {

namespace {

// Four bytes taken in order, as a word whose lowest byte is the first.
uint32_t load_word(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

#if defined(__SSE2__)
using Lanes = __m128i;
Lanes lanes_of(uint32_t word) { return _mm_cvtsi32_si128(static_cast<int>(word)); }
uint32_t word_of(Lanes lanes) { return static_cast<uint32_t>(_mm_cvtsi128_si32(lanes)); }
Lanes add_lanes(Lanes a, Lanes b) { return _mm_add_epi8(a, b); }
Lanes xor_lanes(Lanes a, Lanes b) { return _mm_xor_si128(a, b); }
#else
// Four byte lanes in a word, added without carries from one lane to the next.
using Lanes = uint32_t;
Lanes lanes_of(uint32_t word) { return word; }
uint32_t word_of(Lanes lanes) { return lanes; }
Lanes add_lanes(Lanes a, Lanes b) {
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}
Lanes xor_lanes(Lanes a, Lanes b) { return a ^ b; }
#endif

}  // namespace

// From position 0, four bytes b0..b3 add to the four state bytes in turn,
// and each state byte but the first is first exclusive-ored with the byte
// before its own plus one: S = (S ^ X) + W lane by lane, where W holds the
// four bytes and X the four bytes one earlier, each plus one. The first
// state byte's exclusive-or with b3 + 1 is left to the next group's X (its
// first lane is then the byte before that group) and done at the end.
size_t EntryChecksum::update_groups(const uint8_t* data, size_t count) {
  size_t groups = count / 4;
  uint32_t first = load_word(data);
  Lanes ones = lanes_of(0x01010101u);
  Lanes state =
      lanes_of(static_cast<uint32_t>(state_[0]) | static_cast<uint32_t>(state_[1]) << 8 |
               static_cast<uint32_t>(state_[2]) << 16 | static_cast<uint32_t>(state_[3]) << 24);
  state = add_lanes(xor_lanes(state, add_lanes(lanes_of(first << 8), lanes_of(0x01010100u))),
                    lanes_of(first));
  for (size_t g = 1; g < groups; ++g) {
    const uint8_t* at = data + 4 * g;
    state = add_lanes(xor_lanes(state, add_lanes(lanes_of(load_word(at - 1)), ones)),
                      lanes_of(load_word(at)));
  }
  uint32_t word = word_of(state) ^ static_cast<uint8_t>(data[4 * groups - 1] + 1);
  for (int j = 0; j < 4; ++j) state_[j] = static_cast<uint8_t>(word >> (8 * j));
  return 4 * groups;
}

void EntryChecksum::update(const uint8_t* data, size_t count) {
  size_t i = 0;
  while (i < count && position_ != 0) step(data[i++]);
  if constexpr (std::endian::native == std::endian::little) {
    if (count - i >= 8) i += update_groups(data + i, count - i);
  }
  while (i < count) step(data[i++]);
}

}  // namespace zop::services
