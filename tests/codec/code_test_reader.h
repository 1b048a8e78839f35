// A plain reader of the structures the code construction writes, made for
// the tests straight from the stream layout: length-table sections,
// pair-split strings, bit-string lists and tree sections. It checks the
// writers independently of the codec's own decoder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec/alphabet_params.h"
#include "codec/bit_sequence.h"
#include "codec/byte_io.h"

namespace zop::codec::testing {

class VectorSink : public ByteSink {
 public:
  void write(const uint8_t* buffer, size_t count) override {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  std::vector<uint8_t> bytes;
};

// Reads bits MSB first; reading past the end yields zeros and sets `overrun`.
class BitCursor {
 public:
  explicit BitCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool bit() {
    if (position_ >= bytes_.size() * 8) {
      overrun = true;
      ++position_;
      return false;
    }
    bool value = (bytes_[position_ >> 3] >> (7 - (position_ & 7))) & 1;
    ++position_;
    return value;
  }
  uint32_t bits(int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 1 | bit();
    return value;
  }
  size_t position() const { return position_; }
  bool overrun = false;

 private:
  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
};

inline std::string to_string(const BitSequence& s) {
  std::string text;
  for (size_t i = 0; i < s.size(); ++i) text += s.bit(i) ? '1' : '0';
  return text;
}

// Bits written as text with spaces between fields: "0100 000 01".
inline std::string fields(const std::string& text) {
  std::string bits;
  for (char c : text) {
    if (c != ' ') bits += c;
  }
  return bits;
}

inline BitSequence from_string(const std::string& text) {
  BitSequence s;
  for (char c : text) s.push_bit(c == '1');
  return s;
}

inline BitSequence read_raw(BitCursor& in, size_t n) {
  BitSequence s;
  for (size_t i = 0; i < n; ++i) s.push_bit(in.bit());
  return s;
}

inline size_t count_ones(const BitSequence& s, size_t n) {
  size_t ones = 0;
  for (size_t i = 0; i < n; ++i) ones += s.bit(i);
  return ones;
}

inline BitSequence read_pair_split(BitCursor& in, size_t n, int threshold, bool outermost) {
  if (n < static_cast<size_t>(threshold) || !in.bit()) return read_raw(in, n);
  bool mode = in.bit();
  BitSequence pairs = read_pair_split(in, (n + 1) / 2, threshold, false);
  BitSequence equal = read_pair_split(in, count_ones(pairs, n / 2), threshold, false);
  BitSequence mixed = read_pair_split(in, count_ones(equal, equal.size()), threshold, false);
  BitSequence out;
  size_t next_equal = 0, next_mixed = 0;
  bool older = mode, newer = mode;
  for (size_t k = 0; k < n / 2; ++k) {
    bool a, b;
    if (!pairs.bit(k)) {
      a = b = mode;
    } else if (!equal.bit(next_equal++)) {
      a = b = !mode;
    } else {
      b = mixed.bit(next_mixed++);
      a = !b;
    }
    out.push_bit(a);
    out.push_bit(b);
    if (a == b && outermost) {
      if (older != a && newer == a) mode = a;
      older = newer;
      newer = a;
    }
  }
  if (n & 1) out.push_bit(pairs.bit(n / 2));
  return out;
}

inline std::vector<BitSequence> read_bit_string_list(BitCursor& in,
                                                     const std::vector<uint32_t>& lengths,
                                                     int threshold) {
  bool coded = in.bit();
  std::vector<BitSequence> strings;
  for (uint32_t n : lengths) {
    strings.push_back(coded ? read_pair_split(in, n, threshold, true) : read_raw(in, n));
  }
  return strings;
}

// A length-table section against `previous`; nullopt when the code never
// completes.
inline std::optional<LengthTable> read_length_table(BitCursor& in, const AlphabetParams& a,
                                                    const LengthTable& previous) {
  const int n = a.size;
  bool p = in.bit();
  int f = static_cast<int>(in.bits(3));
  int r = 0;
  std::vector<int> delta(n, 0);
  std::vector<int> escape_flag;  // form B reads per symbol while applying
  int form_b_values = -1;
  std::vector<int> used_values;
  int escape = -1;
  if (!(f & 4)) {
    int v = (f & 2) ? static_cast<int>(in.bits(5)) : 0;
    if (f & 1) r = static_cast<int>(in.bits(a.index_width));
    int listed = static_cast<int>(in.bits(a.count_width));
    std::vector<int> values;
    int current = p ? 11 : 0;
    if (current == v) current = (current + 1) % 22;
    while (static_cast<int>(values.size()) < listed) {
      if (in.bit()) {
        current = (current + 1) % 22;
        if (current == v) current = (current + 1) % 22;
      } else {
        values.push_back(current);
      }
      if (in.overrun) return std::nullopt;
    }
    std::fill(delta.begin(), delta.end(), v);
    int position = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      int gap = static_cast<int>(in.bits(a.index_width));
      position = (i == 0 || values[i] != values[i - 1]) ? gap : position + 1 + gap;
      delta[(position + r) % n] = values[i];
    }
  } else {
    if (f & 1) r = static_cast<int>(in.bits(a.index_width));
    for (int value = 0; value < 22; ++value) {
      if (in.bit()) used_values.push_back(value);
    }
    int m = static_cast<int>(used_values.size());
    if (m == 0) {
      std::fill(delta.begin(), delta.end(), p ? 0 : a.index_width);
    } else if (m == 1) {
      std::fill(delta.begin(), delta.end(), used_values[0]);
    } else {
      if (f & 2) {
        int bits = 0;
        while ((1 << bits) < m) ++bits;
        escape = used_values[in.bits(bits)];
        used_values.erase(std::find(used_values.begin(), used_values.end(), escape));
      }
      form_b_values = static_cast<int>(used_values.size());
    }
  }
  LengthTable table{};
  uint64_t kraft = 0;
  for (int i = 0; i < n; ++i) {
    int symbol = (r + i) % n;
    int d = delta[symbol];
    if (form_b_values >= 0) {
      if (escape >= 0 && in.bit()) {
        d = escape;
      } else {
        int m = form_b_values;
        int k = 1;
        while ((1 << k) < m) ++k;
        int lg = 2 * m - (1 << k);
        int v = static_cast<int>(in.bits(k - 1));
        int index = 2 * v >= lg ? 2 * v : 2 * v + in.bit();
        int rank = index < lg ? index : lg + (index - lg) / 2;
        d = used_values[rank];
      }
    }
    int base = p ? previous[symbol] : 0;
    table[symbol] = static_cast<uint8_t>((base + d) % 22);
    if (table[symbol] != 0) kraft += uint64_t{1} << (32 - table[symbol]);
    if (kraft == (uint64_t{1} << 32)) return in.overrun ? std::nullopt : std::optional(table);
  }
  return std::nullopt;
}

// Canonical codes rebuilt from lengths, as a trie with explicit children.
struct TestTree {
  struct Node {
    int child[2] = {-1, -1};
    int symbol = -1;
  };
  std::vector<Node> nodes{Node{}};

  explicit TestTree(const LengthTable& lengths, int n) {
    uint64_t code = 0;
    for (int length = 1; length <= 21; ++length) {
      for (int symbol = 0; symbol < n; ++symbol) {
        if (lengths[symbol] != length) continue;
        int node = 0;
        for (int depth = 0; depth < length; ++depth) {
          int bit = (code >> (31 - depth)) & 1;
          if (nodes[node].child[bit] < 0) {
            nodes[node].child[bit] = static_cast<int>(nodes.size());
            nodes.push_back(Node{});
          }
          node = nodes[node].child[bit];
        }
        nodes[node].symbol = symbol;
        code += uint64_t{1} << (32 - length);
      }
    }
  }
  bool internal(int node) const { return nodes[node].symbol < 0; }
};

// A tree section for `count` symbols.
inline std::vector<uint8_t> read_tree_section(BitCursor& in, const TestTree& tree, size_t count,
                                              int threshold) {
  bool coded = in.bit();
  std::map<int, BitSequence> streams;
  std::vector<std::pair<int, size_t>> queue{{0, count}};
  for (size_t i = 0; i < queue.size(); ++i) {
    auto [node, n] = queue[i];
    if (!tree.internal(node)) continue;
    BitSequence s = coded ? read_pair_split(in, n, threshold, true) : read_raw(in, n);
    size_t ones = count_ones(s, n);
    streams[node] = s;
    queue.push_back({tree.nodes[node].child[0], n - ones});
    queue.push_back({tree.nodes[node].child[1], ones});
  }
  std::map<int, size_t> next;
  std::vector<uint8_t> symbols;
  for (size_t i = 0; i < count; ++i) {
    int node = 0;
    while (tree.internal(node)) node = tree.nodes[node].child[streams[node].bit(next[node]++)];
    symbols.push_back(static_cast<uint8_t>(tree.nodes[node].symbol));
  }
  return symbols;
}

}  // namespace zop::codec::testing
