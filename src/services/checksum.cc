#include "services/checksum.h"

#include <algorithm>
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

}  // namespace

// From position 0, four bytes b0..b3 add to the four state bytes in turn,
// and each state byte but the first is first exclusive-ored with the byte
// before its own plus one: S = (S ^ X) + W lane by lane, where W holds the
// four bytes and X the four bytes one earlier, each plus one. The first
// state byte's exclusive-or with b3 + 1 is left to the next group's X (its
// first lane is then the byte before that group) and done at the end.
#if defined(__SSE2__) && defined(__x86_64__)
// The state bytes sit in the low bytes of four 16-bit lanes of a general
// register, where one exclusive-or and one addition take a group (the
// vector unit only lays the bytes out). A lane's carries gather in its high
// byte, which is cleared before 256 of them can reach the next lane.
namespace {
constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
constexpr size_t kGroupsBetweenClears = 252;

uint64_t spread_word(uint32_t word) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128())));
}
uint64_t low_lanes(__m128i spread) { return static_cast<uint64_t>(_mm_cvtsi128_si64(spread)); }
uint64_t high_lanes(__m128i spread) { return low_lanes(_mm_unpackhi_epi64(spread, spread)); }
}  // namespace

size_t EntryChecksum::update_groups(const uint8_t* data, size_t count) {
  const size_t groups = count / 4;
  const uint32_t first = load_word(data);
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i zero = _mm_setzero_si128();
  uint64_t state =
      spread_word(static_cast<uint32_t>(state_[0]) | static_cast<uint32_t>(state_[1]) << 8 |
                  static_cast<uint32_t>(state_[2]) << 16 | static_cast<uint32_t>(state_[3]) << 24);
  const uint32_t first_x = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi8(
      _mm_cvtsi32_si128(static_cast<int>(first << 8)), _mm_cvtsi32_si128(0x01010100))));
  state = (state ^ spread_word(first_x)) + spread_word(first);
  size_t g = 1;
  while (groups - g >= 4) {
    const size_t stop = g + std::min(kGroupsBetweenClears, (groups - g) & ~size_t{3});
    for (; g < stop; g += 4) {
      const uint8_t* at = data + 4 * g;
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i x =
          _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), ones);
      const __m128i w_low = _mm_unpacklo_epi8(w, zero);
      const __m128i w_high = _mm_unpackhi_epi8(w, zero);
      const __m128i x_low = _mm_unpacklo_epi8(x, zero);
      const __m128i x_high = _mm_unpackhi_epi8(x, zero);
      state = (state ^ low_lanes(x_low)) + low_lanes(w_low);
      state = (state ^ high_lanes(x_low)) + high_lanes(w_low);
      state = (state ^ low_lanes(x_high)) + low_lanes(w_high);
      state = (state ^ high_lanes(x_high)) + high_lanes(w_high);
    }
    state &= kLowBytes;
  }
  for (; g < groups; ++g) {
    const uint8_t* at = data + 4 * g;
    const uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(
        _mm_add_epi8(_mm_cvtsi32_si128(static_cast<int>(load_word(at - 1))), ones)));
    state = ((state ^ spread_word(x)) + spread_word(load_word(at))) & kLowBytes;
  }
  state &= kLowBytes;
  const __m128i packed = _mm_cvtsi64_si128(static_cast<long long>(state));
  uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
  word ^= static_cast<uint8_t>(data[4 * groups - 1] + 1);
  for (int j = 0; j < 4; ++j) state_[j] = static_cast<uint8_t>(word >> (8 * j));
  return 4 * groups;
}
#else
namespace {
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

#endif

void EntryChecksum::update(const uint8_t* data, size_t count) {
  size_t i = 0;
  while (i < count && position_ != 0) step(data[i++]);
  if constexpr (std::endian::native == std::endian::little) {
    if (count - i >= 8) i += update_groups(data + i, count - i);
  }
  while (i < count) step(data[i++]);
}

}  // namespace zop::services
