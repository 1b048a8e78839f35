// The numbers of the compressed stream format, in one place.
#pragma once

#include <array>
#include <cstdint>

namespace zop::codec {

// Alphabets.
inline constexpr int kTokenAlphabetSize = 32;
inline constexpr int kByteAlphabetSize = 256;  // distance/long-length and literal alphabets
inline constexpr int kTokenIndexWidth = 5;     // symbol index, gap and rotation widths
inline constexpr int kByteIndexWidth = 8;
inline constexpr int kTokenListedCountWidth = 5;  // K' of length-table form A
inline constexpr int kByteListedCountWidth = 6;

// Code lengths are 0..21; deltas are taken modulo 22.
inline constexpr int kMaxCodeLength = 21;
inline constexpr int kLengthModulus = 22;
// Form A's current value starts at 11 when the base is the previous table.
inline constexpr int kFormAStartWithPrevious = 11;

// Piece types of an alphabet section's piece list (2 bits each).
inline constexpr int kPieceFlat = 0;
inline constexpr int kPieceContinued = 1;
inline constexpr int kPieceRun = 2;
inline constexpr int kPieceTable = 3;

// Length-table header: 1 bit P, 3 bits F.
inline constexpr int kFormFlagRotation = 1;  // F & 1
inline constexpr int kFormFlagDefault = 2;   // F & 2: default delta (form A) / escape (form B)
inline constexpr int kFormFlagFormB = 4;     // F & 4
inline constexpr int kFormBValueSetBits = 22;
inline constexpr int kFormADefaultWidth = 5;

// Tokens.
inline constexpr uint8_t kTokenEscape = 0;
inline constexpr uint8_t kTokenLongMatch = 1;
inline constexpr int kMinMatchLength = 3;
inline constexpr int kMaxShortMatchLength = 32;  // token + 1 for tokens 2..31
inline constexpr int kLongMatchBase = 33;        // length = 33 + long value
inline constexpr uint32_t kMaxMatchLength = 65535;

// Literal stream.
inline constexpr uint8_t kMarker = 0x0F;
inline constexpr uint8_t kInitialAlias = 0x0F;

// Distance and long-length symbols.
inline constexpr uint8_t kFirstRelativeSymbol = 0x40;  // 0x40..0x4F
inline constexpr uint8_t kFirstClassSymbol = 0x50;     // 0x50..0xFF
inline constexpr uint8_t kRepeatDistanceSymbol = 0x4B;
inline constexpr int kRelativeSymbolBias = 75;  // d = last + v - 75
inline constexpr uint16_t kInitialLastDistance = 256;
inline constexpr int kDirectSymbolLimit = 64;  // 0..63 direct
inline constexpr int kClassValueOffset = 32;   // value = ((16 + (v & 15)) << c | e) + 32
inline constexpr int kEscapeValueClass = 8;    // escape values: class 8 of the distance model
inline constexpr int kModelCount = 2;          // long model, distance model
inline constexpr int kClassesPerModel = 32;

// Old compatible format.
inline constexpr int kOldDirectSymbolLimit = 80;  // 0..79 direct
inline constexpr int kOldClassValueOffset = 48;
inline constexpr int kOldPairSplitThreshold = 6;

// Pair-split coding threshold default (engine_hz).
inline constexpr int kDefaultPairSplitThreshold = 22;
inline constexpr int kDefaultWordSize = 512;

// Block limits.
inline constexpr uint32_t kMaxLiteralsPerBlock = 65536;  // N1 = min(original_length, 65536)
inline constexpr uint32_t kSymbolAreaSize = 65536;

// A block's token count T is written as NUM(L) of T + 1: L is one more than
// the literal count B, or 65534 - B (in 16 bits) from B + 1 = 32768 on.
inline constexpr uint32_t kShortTokenCountLimit = 32768;
inline constexpr uint16_t token_count_limit(uint32_t literal_count) {
  return static_cast<uint16_t>(literal_count + 1 < kShortTokenCountLimit ? literal_count + 1
                                                                         : 65534 - literal_count);
}

// Initial code lengths of the token alphabet at every entry start.
inline constexpr std::array<uint8_t, kTokenAlphabetSize> kInitialTokenLengths = {
    0, 0, 2, 4, 4, 4, 4,              // tokens 0..6
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // tokens 7..17
    6, 6, 6, 6,                       // tokens 18..21
    7, 7, 7, 7,                       // tokens 22..25
    0, 0, 0, 0, 0, 0};                // tokens 26..31
inline constexpr uint8_t kInitialByteAlphabetLength = 8;

// Dictionary preload: at most this many bytes, ending at the window's end.
inline constexpr uint32_t kMaxDictionaryBytes = 65532;
inline constexpr uint32_t kWindowSize = 65536;

// Word-size rule: a match of length >= word_size whose distance is at most
// 32768 + length / 2 (a distance of 65536 counting as 0) stays out of the window.
inline constexpr bool kept_out_of_window(uint32_t length, uint32_t distance, uint32_t word_size) {
  uint32_t d = distance == 65536 ? 0 : distance;
  return length >= word_size && d <= 32768 + length / 2;
}

// Extra-bit classes that symbols can name: (0xFF - 0x40) >> 4 = 11.
inline constexpr int kMaxSymbolClass = 11;
inline constexpr int kClassSymbolShift = 4;  // class = (v - 0x40) >> 4
inline constexpr int kLongModel = 0;         // extra bits of long-length symbols
inline constexpr int kDistanceModel = 1;     // extra bits of distance symbols and escape values

// Bounded numbers: NUM(N) takes ceil(log2 N) bits; N = 0 stands for 65536.
inline constexpr int num_width(uint16_t n16) {
  uint32_t n = n16 == 0 ? 65536 : n16;
  int width = 0;
  while ((1u << width) < n) ++width;
  return width;
}

// Raw node streams of one tree section, counted from the byte that holds the
// node-stream-mode bit, must lie within this many bytes.
inline constexpr uint32_t kMaxRawNodeStreamSpan = 65535;
// Decoded bytes leave the decoder in pieces of this size.
inline constexpr uint32_t kOutputHalfSize = 32768;

}  // namespace zop::codec
