// Code page 437 <-> UTF-8. Bytes below 0x80 are ASCII in both; the upper half
// is one table of Unicode code points.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "host/host.h"

namespace zop::host {
namespace {

// Unicode code points of the code page 437 bytes 0x80 ... 0xFF.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

using ReverseEntry = std::pair<char32_t, uint8_t>;

// The table sorted by code point, for the way back.
constexpr std::array<ReverseEntry, 128> make_reverse_table() {
  std::array<ReverseEntry, 128> table{};
  for (size_t i = 0; i < kUpperHalf.size(); ++i) {
    table[i] = {kUpperHalf[i], static_cast<uint8_t>(0x80 + i)};
  }
  std::sort(table.begin(), table.end());
  return table;
}
constexpr std::array<ReverseEntry, 128> kReverse = make_reverse_table();

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// Decodes one well-formed UTF-8 sequence at text[at]; its code point and
// length, or length 0 when the bytes there are not valid UTF-8.
std::pair<char32_t, size_t> decode_utf8(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

bool is_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

}  // namespace

// Below 0x80 both are ASCII: such text is the same in either.
std::string cp437_to_utf8(const std::string& text) {
  if (is_ascii(text)) return text;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      append_utf8(out, kUpperHalf[byte - 0x80]);
    }
  }
  return out;
}

std::string utf8_to_cp437(const std::string& text) {
  if (is_ascii(text)) return text;
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80) {
      out += text[at++];
      continue;
    }
    const auto [code, length] = decode_utf8(text, at);
    const auto found = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{code, 0});
    if (length == 0 || found == kReverse.end() || found->first != code) {
      // Not UTF-8, or a character code page 437 lacks: the bytes stay as they are.
      const size_t taken = length == 0 ? 1 : length;
      out.append(text, at, taken);
      at += taken;
      continue;
    }
    out += static_cast<char>(found->second);
    at += length;
  }
  return out;
}

}  // namespace zop::host
