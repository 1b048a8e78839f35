// Memory streams, unrepeatable bytes and token-file helpers for the tokeniser tests.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/byte_io.h"
#include "codec/memory_io.h"
#include "codec/test_io.h"
#include "codec/token_file.h"
#include "encoder/engine_settings.h"

namespace zop::encoder::testing {

using codec::MemorySource;
using MemorySink = codec::test_streams::RecordingSink;

inline std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Two thirds letters, blanks and line ends, one third any byte.
inline std::vector<uint8_t> letters_and_noise(uint32_t seed, size_t n) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (uint8_t& b : out) {
    const uint32_t r = rng();
    b = r % 3 != 0 ? static_cast<uint8_t>("abcdefgh  \r\n"[(r >> 8) % 12])
                   : static_cast<uint8_t>(r >> 16);
  }
  return out;
}

// Pseudo-random bytes in which no three consecutive bytes occur twice, so
// that nothing in them can be matched.
inline std::vector<uint8_t> unrepeated_bytes(size_t count, uint32_t seed) {
  auto used = std::make_unique<std::bitset<(1u << 24)>>();
  std::vector<uint8_t> out;
  uint32_t state = seed;
  while (out.size() < count) {
    state = state * 1103515245u + 12345u;
    auto b = static_cast<uint8_t>(state >> 16);
    if (out.size() >= 2) {
      const uint32_t pair = out[out.size() - 2] << 16 | out.back() << 8;
      while (used->test(pair | b)) ++b;
      used->set(pair | b);
    }
    out.push_back(b);
  }
  return out;
}

// A token file as (literal count, match length) records and the final count.
struct Tokens {
  std::vector<std::pair<int, int>> records;
  int final_count = 0;
  bool operator==(const Tokens&) const = default;
};

inline Tokens tokens_from(const std::vector<uint8_t>& token_file) {
  codec::TokenFile file = codec::parse_token_file(token_file);
  Tokens tokens;
  tokens.final_count = file.final_count;
  for (const codec::TokenRecord& r : file.records) {
    tokens.records.emplace_back(r.literal_count, r.match_length);
  }
  return tokens;
}

inline uint64_t covered_bytes(const Tokens& tokens) {
  uint64_t sum = static_cast<uint64_t>(tokens.final_count);
  for (auto [count, length] : tokens.records) sum += static_cast<uint64_t>(count + length);
  return sum;
}

}  // namespace zop::encoder::testing
