// The encoder's distance and long-length coding against the decoder's
// reading of the symbols: for every value, in both formats, the symbol
// names as many extra bits as the encoder sends, the extra bits fit them,
// and the decoder gets the value back.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "codec/stream_format.h"
#include "codec/symbol_values.h"
#include "encoder/symbol_coding.h"

namespace zop::encoder {
namespace {

// What is wrong with `coded` as the coding of `value`; nothing when the
// decoder reads it back as `value`.
std::optional<std::string> disagreement(const CodedValue& coded, uint32_t decoded, uint32_t value) {
  const bool agrees = coded.extra_class == codec::symbol_class(coded.symbol) &&
                      coded.extra_bits < (1u << coded.extra_class) && decoded == value;
  if (agrees) return std::nullopt;
  std::ostringstream out;
  if (coded.extra_class != codec::symbol_class(coded.symbol)) {
    out << "symbol " << int(coded.symbol) << " sent with " << int(coded.extra_class)
        << " extra bits, read with " << codec::symbol_class(coded.symbol);
  } else if (coded.extra_bits >= (1u << coded.extra_class)) {
    out << "extra bits " << coded.extra_bits << " wider than " << int(coded.extra_class);
  } else {
    out << "symbol " << int(coded.symbol) << " extra " << coded.extra_bits << " read as "
        << decoded;
  }
  return out.str();
}

TEST(DistanceCoding, EveryDistanceReadsBackInBothFormats) {
  // A relative symbol stands for the previous value - 11 .. + 4; previous
  // values from d - 6 to d + 13 reach past both ends of that range.
  const uint16_t fixed_last[] = {0, 63, 64, codec::kInitialLastDistance, 32768, 65535};
  for (bool old_format : {false, true}) {
    SCOPED_TRACE(old_format ? "old format" : "current format");
    uint32_t relative = 0;
    for (uint32_t d = 0; d <= 0xFFFF; ++d) {
      auto check = [&](uint16_t last, bool near) {
        const CodedValue coded = code_distance(static_cast<uint16_t>(d), last, old_format);
        if (near && !old_format && codec::is_relative_distance_symbol(coded.symbol)) ++relative;
        const uint16_t decoded =
            codec::distance_value(coded.symbol, coded.extra_bits, last, old_format);
        std::optional<std::string> wrong = disagreement(coded, decoded, d);
        if (wrong) ADD_FAILURE() << "d " << d << " last " << last << ": " << *wrong;
        return !wrong;
      };
      for (int k = -6; k <= 13; ++k) {
        if (!check(static_cast<uint16_t>(d + k), true)) return;
      }
      for (uint16_t last : fixed_last) {
        if (!check(last, false)) return;
      }
    }
    // Relative symbols: for every d from 64 on, the 16 previous values from
    // d - 4 to d + 11; none in the old format.
    EXPECT_EQ(relative, old_format ? 0u : (65536u - 64u) * 16u);
  }
}

TEST(DistanceCoding, EveryLongValueReadsBackInBothFormats) {
  for (bool old_format : {false, true}) {
    SCOPED_TRACE(old_format ? "old format" : "current format");
    for (uint32_t g = 0; g + codec::kLongMatchBase <= codec::kMaxMatchLength; ++g) {
      const CodedValue coded = code_long_value(static_cast<uint16_t>(g), old_format);
      std::optional<std::string> wrong =
          disagreement(coded, codec::long_value(coded.symbol, coded.extra_bits, old_format), g);
      ASSERT_FALSE(wrong) << "g " << g << ": " << *wrong;
    }
  }
}

}  // namespace
}  // namespace zop::encoder
