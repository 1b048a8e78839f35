/*
 * Decodes one alphabet section into the caller's output, either with a prebuilt flat tree or
 * through a piece list. Flat pieces and runs are filled in while the list is read, whereas table
 * pieces only leave ranges behind, because their tables and symbols follow the whole list in the
 * stream. The groups are then decoded in list order, each table serving as the reference for the
 * next. Ranges and group starts are member scratch storage, cleared for a section that has a piece
 * list.
 */
#include "codec/alphabet_reader.h"

#include <algorithm>
#include <cstring>

#include "codec/length_table_reader.h"
#include "codec/stream_format.h"

namespace zop::codec {
namespace {
constexpr int kPieceTypeWidth = 2;
}  // namespace

// The flat trees depend on nothing in the stream, so they are built once. A piece covers at least
// one symbol, so a section has at most kMaxSymbols ranges; the group starts need one more slot for
// the end mark.
AlphabetReader::AlphabetReader() : group_symbols_(TreeSectionReader::kMaxSymbols) {
  LengthTable token = flat_lengths(kTokenAlphabet);
  LengthTable byte = flat_lengths(kByteAlphabet);
  flat_token_tree_.build(token.data(), kTokenAlphabet.size);
  flat_byte_tree_.build(byte.data(), kByteAlphabet.size);
  ranges_.reserve(TreeSectionReader::kMaxSymbols);
  group_begin_.reserve(TreeSectionReader::kMaxSymbols + 1);
}

bool AlphabetReader::read_flat(BitReader& input, const AlphabetParams& alphabet, uint32_t start,
                               uint32_t count, int threshold, uint8_t* out,
                               const SectionCosts* costs) {
  const DecodingTree& tree =
      alphabet.size == kTokenAlphabetSize ? flat_token_tree_ : flat_byte_tree_;
  if (!trees_.read(input, tree, count, threshold, out + start)) return false;
  if (costs) {
    std::memset(costs->code_lengths + start, alphabet.index_width, count);
    if (costs->pieces) costs->pieces->add_flat(start, alphabet.index_width);
  }
  return true;
}

bool AlphabetReader::read(BitReader& input, const AlphabetParams& alphabet, uint8_t* lengths,
                          uint32_t count, int threshold, uint8_t* out,
                          const SectionCosts* costs) {
  if (count > TreeSectionReader::kMaxSymbols) return false;
  if (input.bit() == 0) return read_flat(input, alphabet, 0, count, threshold, out, costs);

  ranges_.clear();
  group_begin_.clear();
  for (uint32_t covered = 0; covered < count;) {
    uint32_t type = input.bits(kPieceTypeWidth);
    uint32_t remaining = count - covered;
    // The count field can exceed what is left: with 5 symbols remaining it has 3 bits and yields 1
    // to 8, so it is clipped. A remainder of 65536 becomes 0 in the cast, which bounded_number
    // takes as 65536.
    uint32_t n = std::min(input.bounded_number(static_cast<uint16_t>(remaining)), remaining);
    switch (type) {
      case kPieceFlat:
        if (!read_flat(input, alphabet, covered, n, threshold, out, costs)) return false;
        break;
      case kPieceRun: {
        uint8_t symbol = static_cast<uint8_t>(input.bits(alphabet.index_width));
        std::memset(out + covered, symbol, n);
        if (costs) {
          std::memset(costs->code_lengths + covered, 0, n);
          if (costs->pieces) costs->pieces->add_run(covered);
        }
        break;
      }
      case kPieceTable:
        group_begin_.push_back(static_cast<uint32_t>(ranges_.size()));
        ranges_.push_back({covered, n});
        break;
      default:  // kPieceContinued
        // A continued piece needs an open group; this test also keeps ranges_.back() valid. Flat
        // pieces and runs in between do not close the group.
        if (group_begin_.empty()) return false;
        // Extending an adjoining range keeps the group in one stretch, which read_group can decode
        // without the intermediate buffer.
        if (ranges_.back().start + ranges_.back().count == covered) {
          ranges_.back().count += n;
        } else {
          ranges_.push_back({covered, n});
        }
        break;
    }
    if ((type == kPieceTable || type == kPieceContinued) && costs && costs->pieces) {
      costs->pieces->add_group_piece(covered, static_cast<uint32_t>(group_begin_.size() - 1));
    }
    covered += n;
    if (input.exhausted()) return false;
  }
  if (group_begin_.empty()) return true;
  group_begin_.push_back(static_cast<uint32_t>(ranges_.size()));

  // Work on copies: the caller's table is replaced after the last group has succeeded, so a broken
  // section leaves it as it was.
  LengthTable working;
  std::memcpy(working.data(), lengths, alphabet.size);
  LengthTable next{};
  for (size_t group = 0; group + 1 < group_begin_.size(); ++group) {
    if (!read_group(input, alphabet, group, working.data(), next.data(), threshold, out, costs)) {
      return false;
    }
    working = next;
  }
  std::memcpy(lengths, working.data(), alphabet.size);
  return true;
}

bool AlphabetReader::read_group(BitReader& input, const AlphabetParams& alphabet, size_t group,
                                const uint8_t* previous, uint8_t* lengths, int threshold,
                                uint8_t* out, const SectionCosts* costs) {
  if (!read_length_table(input, alphabet, previous, lengths)) return false;
  if (!group_tree_.build(lengths, alphabet.size)) return false;
  const uint32_t first = group_begin_[group];
  const uint32_t last = group_begin_[group + 1];
  uint32_t total = 0;
  for (uint32_t r = first; r < last; ++r) total += ranges_[r].count;

  // A single range is decoded in place. Several ranges share one tree section, so their symbols go
  // to group_symbols_ first and are dealt out in list order: ranges of 3 and 5 symbols take the
  // first 3 and the next 5.
  if (last - first == 1) {
    if (!trees_.read(input, group_tree_, total, threshold, out + ranges_[first].start)) {
      return false;
    }
  } else {
    if (!trees_.read(input, group_tree_, total, threshold, group_symbols_.data())) return false;
    const uint8_t* from = group_symbols_.data();
    for (uint32_t r = first; r < last; ++r) {
      std::memcpy(out + ranges_[r].start, from, ranges_[r].count);
      from += ranges_[r].count;
    }
  }
  if (costs) {
    for (uint32_t r = first; r < last; ++r) {
      for (uint32_t i = ranges_[r].start; i < ranges_[r].start + ranges_[r].count; ++i) {
        // The symbols are already at their final offsets here, so out[i] selects the length that
        // was used to code it.
        costs->code_lengths[i] = lengths[out[i]];
      }
    }
    if (costs->pieces) costs->pieces->set_group_lengths(static_cast<uint32_t>(group), lengths);
  }
  return true;
}

}  // namespace zop::codec
