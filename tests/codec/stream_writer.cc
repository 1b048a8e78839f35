/*
 * Turns field values, symbols and code lengths into a stream held as one vector element per bit;
 * bytes are packed only at the end. Every writer appends to the FieldWriter it is given, so the
 * order of calls is the order of fields in the stream. A block is two counts followed by its
 * sections: symbols are spread over node streams by the canonical code, and extra bits over
 * planes. Where a SplitChoice is passed, each of those bit strings goes through split_inner
 * instead of being copied raw.
 */
#include "stream_writer.h"

#include <algorithm>
#include <map>
#include <utility>

namespace zop::codec::test_streams {
namespace {

// Number of extra bits that go with a symbol: 0 below 0x50, then one more for each 16 symbols, so
// 0x50 to 0x5F give 1 and 0xFF gives 11.
int class_of(uint8_t symbol) { return symbol >= 0x50 ? (symbol - 0x40) >> 4 : 0; }

// Smallest width with 2^width >= n: 1 gives 0, 5 gives 3, 65536 gives 16.
int width_of(uint32_t n) {
  int width = 0;
  while ((1u << width) < n) ++width;
  return width;
}

}  // namespace

Bits bits_of(const char* text) {
  Bits out;
  for (; *text; ++text) {
    if (*text == '0' || *text == '1') out.push_back(static_cast<uint8_t>(*text - '0'));
  }
  return out;
}

void FieldWriter::bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
}

void FieldWriter::put(const Bits& string) { bits_.insert(bits_.end(), string.begin(), string.end()); }

void FieldWriter::num(uint32_t value, uint32_t n) {
  if (n == 0) n = 65536;
  // For n = 1 the width is 0 and nothing is written. The value must be at least 1, or value - 1
  // wraps.
  bits(value - 1, width_of(n));
}

std::vector<uint8_t> FieldWriter::bytes() const {
  std::vector<uint8_t> out((bits_.size() + 7) / 8);
  for (size_t i = 0; i < bits_.size(); ++i) {
    if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return out;
}

static void split_inner(FieldWriter& out, const Bits& s, const SplitChoice& choice,
                        bool outermost, bool split) {
  const size_t n = s.size();
  // The length alone tells a short string from a flagged one, so it carries no flag; an empty part
  // therefore writes nothing.
  if (n < static_cast<size_t>(choice.threshold)) {
    out.put(s);
    return;
  }
  if (!split) {
    out.bit(0);
    out.put(s);
    return;
  }
  uint32_t mode = outermost ? choice.mode : 0;
  out.bit(1);
  out.bit(mode);
  Bits pairs, equals, mixed;
  uint32_t older = mode, newer = mode;
  // In mode 0, a pair 00 costs the single pair bit 0; 11 gives pair bit 1 and equal bit 0; 01
  // gives 1, 1 and mixed bit 1; 10 gives 1, 1 and mixed bit 0.
  for (size_t k = 0; k < n / 2; ++k) {
    uint8_t a = s[2 * k], b = s[2 * k + 1];
    if (a == b) {
      if (a == mode) {
        pairs.push_back(0);
      } else {
        pairs.push_back(1);
        equals.push_back(0);
      }
      if (outermost) {
        // The mode changes after the second equal pair of the other kind, and mixed pairs in
        // between do not count. The current pair is already coded by then, so from mode 0 the
        // pairs 11 11 11 give pair bits 1 1 0.
        if (older != a && newer == a) mode = a;
        older = newer;
        newer = a;
      }
    } else {
      pairs.push_back(1);
      equals.push_back(1);
      mixed.push_back(a == 0 ? 1 : 0);
    }
  }
  // The odd last bit has no partner and ends the pair string.
  if (n & 1) pairs.push_back(s[n - 1]);
  // The order lets each length follow from the part before: the equal string has one bit per 1
  // among the pair bits, the mixed string one per 1 in the equal string. Splitting nested strings
  // needs a threshold of at least 2, because the pair string of a one-bit string is again one bit
  // long.
  for (const Bits* part : {&pairs, &equals, &mixed}) {
    split_inner(out, *part, choice, false, choice.split_nested);
  }
}

void split_string(FieldWriter& out, const Bits& string, const SplitChoice& choice) {
  split_inner(out, string, choice, true, true);
}

std::vector<uint8_t> flat_table(int alphabet_size) {
  return std::vector<uint8_t>(alphabet_size, alphabet_size == 32 ? 5 : 8);
}

std::vector<Bits> node_streams(const std::vector<uint8_t>& lengths,
                               const std::vector<uint8_t>& symbols) {
  // Canonical codes: by length, then by symbol; each code the previous plus
  // one, shifted left by the growth in length.
  std::vector<std::pair<int, int>> order;
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s]) order.push_back({lengths[s], static_cast<int>(s)});
  }
  std::sort(order.begin(), order.end());
  std::vector<uint32_t> code(lengths.size());
  uint32_t next = 0;
  int previous_length = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // Lengths 1, 2, 2 give the codes 0, 10, 11: (0 + 1) << 1 = 2, then (2 + 1) << 0 = 3.
    if (i > 0) next = (next + 1) << (order[i].first - previous_length);
    else next = 0;
    code[order[i].second] = next;
    previous_length = order[i].first;
  }
  // Node (depth, prefix) -> its stream; std::map orders breadth-first.
  std::map<std::pair<int, uint32_t>, Bits> nodes;
  for (uint8_t s : symbols) {
    int length = lengths[s];
    for (int depth = 0; depth < length; ++depth) {
      // The first depth bits of the code name the node, and the bit after them is the branch taken
      // there. Code 10 adds 1 to the root's stream and 0 to that of node (1, 1).
      uint32_t prefix = code[s] >> (length - depth);
      nodes[{depth, prefix}].push_back((code[s] >> (length - depth - 1)) & 1);
    }
  }
  std::vector<Bits> out;
  for (auto& [key, stream] : nodes) out.push_back(stream);
  return out;
}

void tree_section(FieldWriter& out, const std::vector<uint8_t>& lengths,
                  const std::vector<uint8_t>& symbols, const SplitChoice* split) {
  out.bit(split ? 1 : 0);
  for (const Bits& stream : node_streams(lengths, symbols)) {
    if (split) {
      split_string(out, stream, *split);
    } else {
      out.put(stream);
    }
  }
}

void flat_section(FieldWriter& out, int alphabet_size, const std::vector<uint8_t>& symbols,
                  const SplitChoice* split) {
  out.bit(0);
  tree_section(out, flat_table(alphabet_size), symbols, split);
}

void write_planes(FieldWriter& out, const BlockFields& block, bool old_format,
                  const SplitChoice* planes_split) {
  // (model, class, value) of every extra-bit value in token order.
  struct Value {
    int model, value_class;
    uint32_t bits;
  };
  std::vector<Value> values;
  size_t extra = 0, next_long = 0, next_distance = 0;
  for (uint8_t token : block.tokens) {
    if (token == 0) {
      // An escape counts as model 1, class 8, so its bits share planes with those of distance
      // symbols 0xC0 to 0xCF.
      values.push_back({1, 8, block.extra_values.at(extra++)});
      continue;
    }
    if (token == 1) {
      int c = class_of(block.long_symbols.at(next_long++));
      if (c > 0) values.push_back({0, c, block.extra_values.at(extra++)});
    }
    int c = class_of(block.distance_symbols.at(next_distance++));
    if (c > 0) values.push_back({1, c, block.extra_values.at(extra++)});
  }
  std::vector<Bits> planes;
  for (int model = 0; model < 2; ++model) {
    if (old_format) {
      // Plane j takes the bit j places below the top of every value that has one, whatever its
      // class: one value of class 1 and one of class 2 give planes of 2 and 1 bits. An empty plane
      // ends the loop, since no longer value can follow.
      for (int j = 0;; ++j) {
        Bits plane;
        for (const Value& v : values) {
          if (v.model == model && v.value_class > j) {
            plane.push_back((v.bits >> (v.value_class - 1 - j)) & 1);
          }
        }
        if (plane.empty()) break;
        planes.push_back(plane);
      }
    } else {
      // Here each class has planes of its own, so the same two values give three planes of one
      // bit.
      for (int c = 1; c < 32; ++c) {
        for (int j = 0; j < c; ++j) {
          Bits plane;
          for (const Value& v : values) {
            if (v.model == model && v.value_class == c) plane.push_back((v.bits >> (c - 1 - j)) & 1);
          }
          if (!plane.empty()) planes.push_back(plane);
        }
      }
    }
  }
  // Without extra bits even the mode bit is left out.
  if (planes.empty()) return;
  out.bit(planes_split ? 1 : 0);
  for (const Bits& plane : planes) {
    if (planes_split) {
      split_string(out, plane, *planes_split);
    } else {
      out.put(plane);
    }
  }
}

void write_block(FieldWriter& out, const BlockFields& block, uint32_t original_length,
                 const FormatSettings& format, const SplitChoice* planes_split) {
  uint32_t b = static_cast<uint32_t>(block.literals.size());
  // 65536 is masked to 0, which num takes as 65536 again.
  out.num(b, std::min<uint32_t>(original_length, 65536) & 0xFFFF);
  // One more than the token count is written because the count may be 0. With 8 literals the limit
  // is 9, hence 4 bits; from 32767 literals on it shrinks as b grows, and at 65534 it is 0, which
  // num takes as 65536.
  uint32_t limit = b + 1 < 32768 ? b + 1 : (65534 - b) & 0xFFFF;
  out.num(static_cast<uint32_t>(block.tokens.size()) + 1, limit);
  if (!block.tokens.empty()) {
    flat_section(out, 32, block.tokens);
    std::vector<uint8_t> distance_alphabet = block.long_symbols;
    distance_alphabet.insert(distance_alphabet.end(), block.distance_symbols.begin(),
                             block.distance_symbols.end());
    if (!distance_alphabet.empty()) flat_section(out, 256, distance_alphabet);
    write_planes(out, block, format.old_format, planes_split);
  }
  flat_section(out, 256, block.literals);
}

}  // namespace zop::codec::test_streams
