#include "codec/output_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/byte_words.h"
#include "codec/stream_format.h"
#include "codec/symbol_values.h"

namespace zop::codec {
namespace {

// What a distance symbol of the current format stands for, as one lookup:
// d = base + extra bits + (last d & relative) in 16 bits. A class symbol's
// leading value has zeros where its extra bits go, and a value has no more
// bits than its class, so adding them is placing them.
struct DistanceCode {
  uint16_t base;      // the symbol itself, -75 past it for a relative one, or
                      // a class symbol's leading value plus 32
  uint16_t relative;  // 0xFFFF for a symbol relative to the last d
  uint8_t value_class;
};

constexpr std::array<DistanceCode, 256> make_distance_codes() {
  std::array<DistanceCode, 256> codes{};
  for (int v = 0; v < 256; ++v) {
    DistanceCode& code = codes[v];
    const int c = symbol_class(static_cast<uint8_t>(v));
    code.value_class = static_cast<uint8_t>(c);
    if (v >= kFirstClassSymbol) {
      code.base = static_cast<uint16_t>(((16 + (v & 15)) << c) + kClassValueOffset);
    } else if (v >= kFirstRelativeSymbol) {
      code.base = static_cast<uint16_t>(v - kRelativeSymbolBias);
      code.relative = 0xFFFF;
    } else {
      code.base = static_cast<uint16_t>(v);
    }
  }
  return codes;
}

constexpr std::array<DistanceCode, 256> kDistanceCodes = make_distance_codes();

// Bytes are written straight into the window. Copies there move whole
// words, and a word written past a copy's end would overwrite history
// still to be read, so the bytes just past the end are kept aside and put
// back afterwards.
struct KeptBytes {
  explicit KeptBytes(uint8_t* at) : at_(at) { std::memcpy(bytes_, at, sizeof bytes_); }
  ~KeptBytes() { std::memcpy(at_, bytes_, sizeof bytes_); }
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;

 private:
  uint8_t* at_;
  uint8_t bytes_[kCopySlack];
};

// Copies `length` bytes from `distance` back (1 <= distance), repeating the
// pattern where the copy overlaps its own output. Writes up to 15 bytes past
// the end; reads only bytes before `to` or already written.
inline void copy_back(uint8_t* to, uint32_t distance, uint32_t length) {
  const uint8_t* from = to - distance;
  if (distance >= 16) {
    std::memcpy(to, from, 16);
    for (uint32_t i = 16; i < length; i += 16) std::memcpy(to + i, from + i, 16);
  } else if (distance >= 8) {
    for (uint32_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
  } else {
    // A short period: once a multiple of it covers eight bytes, the copy
    // goes on in words from that far back.
    const uint32_t stride = distance * ((8 + distance - 1) / distance);
    uint32_t i = 0;
    for (; i < length && i < stride; ++i) to[i] = from[i];
    for (; i < length; i += 8) std::memcpy(to + i, to + i - stride, 8);
  }
}

// Where the walk writes: the window position, and how many bytes may still
// be written before the window's end, the piece's end or the entry's end.
// The walk keeps it in its own variables while tokens fit (no store into
// the window can reach them there).
struct Cursor {
  uint32_t position;
  uint32_t start;
  uint32_t budget;
};

Cursor take_over(const Window& window, const EntryOutput& output) {
  const uint32_t position = window.position();
  return {position, position,
          std::min({kWindowSize - position, output.piece_room() - 1, output.room()})};
}

void hand_back(const Cursor& cursor, Window& window, EntryOutput& output) {
  window.set_position(static_cast<uint16_t>(cursor.position));
  output.window_grew(window, cursor.position - cursor.start);
}

// A literal run (alias-translated or not) or an escape's byte that does not
// fit, in steps that each fill the current piece at most.
bool slow_run(Window& window, EntryOutput& output, const uint8_t* bytes, uint32_t count,
              uint8_t alias, bool translated) {
  if (count > output.room()) return false;
  while (count > 0) {
    const uint32_t take = std::min(count, output.piece_room());
    if (translated) {
      window.insert_translated(bytes, take, alias);
    } else {
      window.insert(bytes, take);
    }
    output.window_grew(window, take);
    bytes += take;
    count -= take;
  }
  return true;
}

bool slow_match(Window& window, EntryOutput& output, uint32_t length, uint32_t distance,
                uint32_t word_size) {
  if (length > output.room()) return false;
  if (kept_out_of_window(length, distance, word_size)) {
    output.append_pattern(window, (window.position() - distance) & 0xFFFF, distance, length);
    return true;
  }
  while (length > 0) {
    const uint32_t take = std::min(length, output.piece_room());
    window.copy_match(take, distance);
    output.window_grew(window, take);
    length -= take;
  }
  return true;
}

// Copies a match into the window at the cursor when it fits there and its
// source does not wrap around the window; false when it does not.
inline bool copy_match(uint8_t* history, Cursor& cursor, uint32_t length, uint32_t distance,
                       uint32_t word_size) {
  if (length > cursor.budget || length >= word_size) return false;
  uint8_t* to = history + cursor.position;
  if (distance <= cursor.position) {
    KeptBytes kept(to + length);
    copy_back(to, distance, length);
  } else {
    // The source lies ahead in the ring, and copies forward unless it runs
    // into the window's end or the copy's own end.
    const uint32_t from = cursor.position + kWindowSize - distance;
    if (from < cursor.position + length + kCopySlack || from + length > kWindowSize) return false;
    KeptBytes kept(to + length);
    for (uint32_t i = 0; i < length; i += 16) std::memcpy(to + i, history + from + i, 16);
  }
  cursor.position += length;
  cursor.budget -= length;
  return true;
}

// The walk over one block. A token that does not fit at the cursor, or
// whose copy wraps around the window, hands the cursor back and goes
// through Window and EntryOutput.
template <bool kOldFormat>
bool walk(BlockSymbols& block, CodingState& state, const FormatSettings& format, Window& window,
          EntryOutput& output) {
  uint8_t* const history = window.bytes();
  uint8_t* const literals = block.literals.data();
  const uint8_t* const tokens = block.tokens.data();
  const uint8_t* const symbols = block.distance_symbols.data();
  const uint32_t token_count = block.token_count;
  const uint32_t word_size = format.word_size;
  ExtraBitPlanes& planes = block.planes;
  ExtraBitPlanes::ModelValues values = planes.model_values(kDistanceModel);
  const uint32_t end = block.literal_count;
  // No run reaches past the literal stream: a marker stands after it.
  literals[end] = kMarker;
  uint32_t at = 0;
  uint32_t next_long = 0;
  uint32_t next_distance = block.long_count;
  uint32_t last = state.last_distance;
  uint8_t alias = state.alias;
  Cursor cursor = take_over(window, output);
  bool complete = true;
  for (uint32_t t = 0; t < token_count; ++t) {
    uint32_t run = 0;
    for (;; run += 8) {
      const uint64_t found = bytes_equal(load_word(literals + at + run), kMarker);
      if (found != 0) {
        run += static_cast<uint32_t>(std::countr_zero(found)) / 8;
        break;
      }
    }
    // Most runs are short: the first word is stored whether or not the run
    // is empty, which spares a branch that would often be mispredicted.
    if (run <= cursor.budget) {
      uint8_t* to = history + cursor.position;
      const uint8_t* from = literals + at;
      KeptBytes kept(to + run);
      store_word(to, replace_bytes(load_word(from), alias, kMarker));
      for (uint32_t i = 8; i < run; i += 8) {
        store_word(to + i, replace_bytes(load_word(from + i), alias, kMarker));
      }
      cursor.position += run;
      cursor.budget -= run;
      at += run;
    } else {
      hand_back(cursor, window, output);
      complete = slow_run(window, output, literals + at, run, alias, true);
      cursor = take_over(window, output);
      if (!complete) break;
      at += run;
    }
    const uint8_t token = tokens[t];
    if (token == kTokenEscape) {
      const uint8_t next_alias =
          static_cast<uint8_t>(kOldFormat ? planes.next_value(kDistanceModel, kEscapeValueClass)
                                          : values.next_value(kEscapeValueClass));
      if (cursor.budget > 0) {
        history[cursor.position++] = alias;
        --cursor.budget;
      } else {
        hand_back(cursor, window, output);
        complete = slow_run(window, output, &alias, 1, alias, false);
        cursor = take_over(window, output);
        if (!complete) break;
      }
      alias = next_alias;
    } else {
      uint32_t length = token + 1u;
      if (token == kTokenLongMatch) {
        const uint8_t symbol = symbols[next_long++];
        const uint32_t extra = planes.next_value(kLongModel, symbol_class(symbol));
        length = (long_value(symbol, extra, kOldFormat) + kLongMatchBase) & 0xFFFF;
      }
      const uint8_t symbol = symbols[next_distance++];
      if constexpr (kOldFormat) {
        const uint32_t extra = planes.next_value(kDistanceModel, symbol_class(symbol));
        last = distance_value(symbol, extra, static_cast<uint16_t>(last), true);
      } else {
        const DistanceCode& code = kDistanceCodes[symbol];
        const uint32_t extra = values.next_value(code.value_class);
        last = (code.base + extra + (last & code.relative)) & 0xFFFF;
      }
      const uint32_t distance = last + 1;
      if (!copy_match(history, cursor, length, distance, word_size)) {
        hand_back(cursor, window, output);
        complete = slow_match(window, output, length, distance, word_size);
        cursor = take_over(window, output);
        if (!complete) break;
      }
    }
    if (at < end) ++at;  // the token's marker
  }
  if (!kOldFormat) planes.put_back(kDistanceModel, values);
  state.last_distance = static_cast<uint16_t>(last);
  state.alias = alias;
  if (!complete) return false;
  // What is left after the last token goes out as it stands.
  const uint32_t rest = end - at;
  if (rest <= cursor.budget) {
    std::memcpy(history + cursor.position, literals + at, rest);
    cursor.position += rest;
    hand_back(cursor, window, output);
    return true;
  }
  hand_back(cursor, window, output);
  return slow_run(window, output, literals + at, rest, alias, false);
}

}  // namespace

bool walk_block_to_output(BlockSymbols& block, CodingState& state, const FormatSettings& format,
                          Window& window, EntryOutput& output) {
  if (format.old_format) return walk<true>(block, state, format, window, output);
  return walk<false>(block, state, format, window, output);
}

}  // namespace zop::codec
