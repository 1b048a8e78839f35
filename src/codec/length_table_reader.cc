/*
 * Rebuilds an alphabet's code lengths from deltas. Form A and the one-value cases of form B fill a
 * delta array in advance, while form B with several values only sets up a code there. One final
 * loop then serves both, adding each delta to its base until the lengths make a complete code.
 */
#include "codec/length_table_reader.h"

#include <array>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {

int ceil_log2(uint32_t n) {
  int width = 0;
  while ((1u << width) < n) ++width;
  return width;
}

// Form A: a default delta V and listed exceptions (value, position).
void read_form_a(BitReader& input, const AlphabetParams& alphabet, uint32_t flags, bool previous_base,
                 uint32_t& rotation, std::array<uint8_t, kByteAlphabetSize>& delta) {
  uint32_t default_delta = (flags & kFormFlagDefault) ? input.bits(kFormADefaultWidth) : 0;
  if (flags & kFormFlagRotation) rotation = input.bits(alphabet.index_width);
  uint32_t listed = input.bits(alphabet.count_width);

  // The default is never listed as an exception, so the value list steps over it.
  auto skip_default = [&](uint32_t value) {
    return value == default_delta ? (value + 1) % kLengthModulus : value;
  };
  std::array<uint8_t, 64> values{};
  uint32_t current = skip_default(previous_base ? kFormAStartWithPrevious : 0);
  for (uint32_t entry = 0; entry < listed;) {
    if (input.bit()) {
      current = skip_default((current + 1) % kLengthModulus);
      // A run of 1 bits never advances entry, so this is what ends the loop when the input runs
      // out.
      if (input.exhausted()) break;
    } else {
      values[entry++] = static_cast<uint8_t>(current);
    }
  }
  delta.fill(static_cast<uint8_t>(default_delta % kLengthModulus));
  uint32_t position = 0;
  for (uint32_t entry = 0; entry < listed; ++entry) {
    uint32_t gap = input.bits(alphabet.index_width);
    bool same_value = entry > 0 && values[entry] == values[entry - 1];
    // Gaps restart from 0 at each new value: values 4, 4, 7 with gaps 2, 0, 5 give positions 2, 3,
    // 5.
    position = same_value ? position + 1 + gap : gap;
    delta[(position + rotation) % static_cast<uint32_t>(alphabet.size)] = values[entry];
  }
}

// Form B's per-symbol code, set up once per section.
struct FormBCode {
  std::array<uint8_t, kLengthModulus + 1> values{};  // used delta values, ascending
  uint32_t count = 0;                               // M'
  bool escape = false;
  uint8_t escape_value = 0;
  int width = 0;       // k
  uint32_t short_limit = 0;  // Lg

  uint8_t read(BitReader& input) const {
    if (escape && input.bit()) return escape_value;
    uint32_t v = input.bits(width - 1);
    // With 5 values, width is 3 and short_limit is 2. The two bits v = 0 call for a third and pick
    // slot 0 or 1; v = 1, 2, 3 become indices 2, 4, 6 and slots 2, 3, 4.
    uint32_t index = 2 * v >= short_limit ? 2 * v : 2 * v + input.bit();
    uint32_t slot = index < short_limit ? index : short_limit + (index - short_limit) / 2;
    return values[slot < count ? slot : count - 1];
  }
};

}  // namespace

// `previous` and `lengths` must be separate arrays, because lengths is cleared before the bases
// are read.
bool read_length_table(BitReader& input, const AlphabetParams& alphabet, const uint8_t* previous,
                       uint8_t* lengths) {
  const uint32_t n = static_cast<uint32_t>(alphabet.size);
  const bool previous_base = input.bit();
  const uint32_t flags = input.bits(3);
  uint32_t rotation = 0;
  std::array<uint8_t, kByteAlphabetSize> delta{};
  bool coded = false;  // form B with M >= 2: every symbol reads its delta
  FormBCode code;

  if (flags & kFormFlagFormB) {
    if (flags & kFormFlagRotation) rotation = input.bits(alphabet.index_width);
    uint32_t set = input.bits(kFormBValueSetBits);
    uint32_t used = 0;
    for (int value = 0; value < kLengthModulus; ++value) {
      if (set & (1u << (kFormBValueSetBits - 1 - value))) code.values[used++] = static_cast<uint8_t>(value);
    }
    if (used == 0) {
      delta.fill(previous_base ? 0 : static_cast<uint8_t>(alphabet.index_width));
    } else if (used == 1) {
      delta.fill(code.values[0]);
    } else {
      coded = true;
      if (flags & kFormFlagDefault) {
        uint32_t j = input.bits(ceil_log2(used));
        code.escape = true;
        if (j < used) {
          code.escape_value = code.values[j];
          // The escape value leaves the list, so the codes of the others are ranks without it.
          for (uint32_t i = j; i + 1 < used; ++i) code.values[i] = code.values[i + 1];
          --used;
        }
      }
      code.count = used;
      code.width = ceil_log2(used) < 1 ? 1 : ceil_log2(used);
      code.short_limit = 2 * used - (1u << code.width);
    }
  } else {
    read_form_a(input, alphabet, flags, previous_base, rotation, delta);
  }

  // Apply the deltas from the rotation on; a running Kraft sum in 32-bit
  // arithmetic reaches 2^32 (that is, 0 again) when the code is complete.
  for (uint32_t i = 0; i < n; ++i) lengths[i] = 0;
  uint32_t kraft = 0;
  for (uint32_t step = 0; step < n; ++step) {
    uint32_t symbol = (rotation + step) % n;
    uint32_t base = previous_base ? previous[symbol] : 0;
    // Form B deltas are read only as symbols are reached, so that no bits are taken after the code
    // is complete.
    uint32_t d = coded ? code.read(input) : delta[symbol];
    uint32_t length = (base + d) % kLengthModulus;
    lengths[symbol] = static_cast<uint8_t>(length);
    // An unused symbol must be skipped here, as its shift below would be by 32, undefined for a
    // 32-bit value.
    if (length == 0) continue;
    kraft += 1u << (32 - length);
    // Lengths 1, 2, 2 add 2^31, 2^30 and 2^30, which wraps to 0.
    if (kraft == 0) return true;
  }
  return false;
}

}  // namespace zop::codec
