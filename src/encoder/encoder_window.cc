#include "encoder/encoder_window.h"

#include <algorithm>

namespace zop::encoder {

EncoderWindow::EncoderWindow()
    : bytes_(kRingSize),
      head_(kRingSize, kNone),
      link_(kRingSize),
      triple_head_(size_t{1} << kTripleHashBits, kNone),
      triple_link_(kRingSize),
      run_back_(kRingSize) {}

namespace {
// An entry whose window holds at most this many bytes is cleared position by
// position; a longer one (or one whose oldest bytes left the window) by
// filling the whole tables.
constexpr uint32_t kClearedByPosition = 16384;
}  // namespace

void EncoderWindow::clear_heads_of(uint32_t from, uint32_t to) {
  for (uint32_t position = from; position < to; ++position) {
    head_[pair_index(at(position), at(position + 1))] = kNone;
    triple_head_[triple_hash_at(position)] = kNone;
  }
}

// Without a wrap of the ring, every head names a position entered under the
// pair (and triple) of the bytes it holds now: a realignment rewrites only
// bytes from w on and enters w - 1 again under its new pair. The bytes
// written are those of the positions 0 to w + 3 and of the dictionary.
void EncoderWindow::clear() {
  if (size_ > kClearedByPosition) {
    std::fill(head_.begin(), head_.end(), kNone);
    std::fill(triple_head_.begin(), triple_head_.end(), kNone);
    std::fill(bytes_.begin(), bytes_.end(), 0);
  } else {
    clear_heads_of(0, w_);
    clear_heads_of(dictionary_start_, kRingSize);
    std::fill_n(bytes_.begin(), std::min<uint32_t>(w_ + 4u, kRingSize), 0);
    std::fill(bytes_.begin() + dictionary_start_, bytes_.end(), 0);
  }
}

void EncoderWindow::start_entry(std::span<const uint8_t> first_bytes,
                                std::span<const uint8_t> dictionary) {
  clear();
  w_ = 0;
  size_ = 0;
  last_pair_ = kNone;
  for (size_t i = 0; i < first_bytes.size() && i < 4; ++i) bytes_[i] = first_bytes[i];
  uint32_t m = static_cast<uint32_t>(std::min<size_t>(dictionary.size(), kMaxWindowSize));
  uint32_t first = kRingSize - m;
  dictionary_start_ = first;
  std::copy_n(dictionary.begin(), m, bytes_.begin() + first);
  for (uint32_t position = first; position < kRingSize; ++position) {
    ++size_;
    enter_position(static_cast<uint16_t>(position));
    w_ = static_cast<uint16_t>(position + 1);
    enter_triple();
  }
  w_ = 0;
}

// `size_` already counts `position`.
void EncoderWindow::enter_position(uint16_t position) {
  uint16_t next = static_cast<uint16_t>(position + 1);
  uint16_t previous = static_cast<uint16_t>(position - 1);
  if (size_ > 1 && bytes_[previous] == bytes_[position]) {
    run_back_[position] =
        static_cast<uint16_t>(std::min<uint32_t>(run_back_[previous] + 1u, 0xFFFF));
  } else {
    run_back_[position] = 1;
  }
  uint32_t pair = pair_index(bytes_[position], bytes_[next]);
  link_[position] = head_[pair];
  head_[pair] = position;
  last_pair_ = pair;
}

void EncoderWindow::enter_triple() {
  if (size_ < 3) return;
  uint16_t position = static_cast<uint16_t>(w_ - 3);
  uint32_t hash = triple_hash_at(position);
  triple_link_[position] = triple_head_[hash];
  triple_head_[hash] = position;
}

void EncoderWindow::enter(const uint8_t* ahead) {
  if (ahead != nullptr) bytes_[static_cast<uint16_t>(w_ + 3)] = *ahead;
  if (size_ == kMaxWindowSize) {
    // The oldest position leaves the window; its chain must not name it.
    uint16_t oldest = static_cast<uint16_t>(w_ + 4);
    uint32_t pair = pair_index(bytes_[oldest], bytes_[static_cast<uint16_t>(oldest + 1)]);
    if (head_[pair] == oldest) head_[pair] = kNone;
  } else {
    ++size_;
  }
  enter_position(w_);
  ++w_;
  enter_triple();
}

// The steps of enter(), enter_position() and enter_triple() one after
// another, with the window's state in locals for the whole run of bytes.
void EncoderWindow::enter_many(const uint8_t* source, uint32_t count, size_t available) {
  uint8_t* bytes = bytes_.data();
  uint32_t* head = head_.data();
  uint32_t* link = link_.data();
  uint32_t* triple_head = triple_head_.data();
  uint32_t* triple_link = triple_link_.data();
  uint16_t* run_back = run_back_.data();
  uint16_t w = w_;
  uint32_t size = size_;
  uint32_t pair = last_pair_;
  for (uint32_t i = 0; i < count; ++i) {
    if (i + 3 < available) bytes[static_cast<uint16_t>(w + 3)] = source[i + 3];
    if (size == kMaxWindowSize) {
      const uint16_t oldest = static_cast<uint16_t>(w + 4);
      const uint32_t leaving = pair_index(bytes[oldest], bytes[static_cast<uint16_t>(oldest + 1)]);
      if (head[leaving] == oldest) head[leaving] = kNone;
    } else {
      ++size;
    }
    const uint16_t previous = static_cast<uint16_t>(w - 1);
    const uint8_t b = bytes[w];
    const uint32_t behind = std::min<uint32_t>(run_back[previous] + 1u, 0xFFFF);
    run_back[w] = static_cast<uint16_t>(size > 1 && bytes[previous] == b ? behind : 1);
    pair = pair_index(b, bytes[static_cast<uint16_t>(w + 1)]);
    link[w] = head[pair];
    head[pair] = w;
    ++w;
    if (size >= 3) {
      const uint16_t position = static_cast<uint16_t>(w - 3);
      const uint32_t hash = triple_hash(bytes[position], bytes[static_cast<uint16_t>(position + 1)],
                                        bytes[static_cast<uint16_t>(position + 2)]);
      triple_link[position] = triple_head[hash];
      triple_head[hash] = position;
    }
  }
  w_ = w;
  size_ = size;
  if (count != 0) last_pair_ = pair;
}

void EncoderWindow::realign(const uint8_t* next, size_t available) {
  for (size_t i = 0; i < 3 && i < available; ++i) bytes_[static_cast<uint16_t>(w_ + i)] = next[i];
  if (last_pair_ == kNone) return;
  // w - 1 is the newest entry: it heads the chain it was entered in.
  uint16_t newest = static_cast<uint16_t>(w_ - 1);
  // Unhooks w - 1, which works only while it is the newest in that chain. Its `run_back_` can
  // stay, as it depends on no byte ahead.
  head_[last_pair_] = link_[newest];
  uint32_t pair = pair_index(bytes_[newest], bytes_[w_]);
  link_[newest] = head_[pair];
  head_[pair] = newest;
  last_pair_ = pair;
}

bool EncoderWindow::step_chain(const ZeroedTable<uint32_t>& links, uint32_t& position,
                               uint32_t& distance) {
  uint32_t next = links[position];
  if (next == kNone) return false;
  uint32_t step = (position - next) & 0xFFFF;
  distance += step == 0 ? kRingSize : step;
  position = next;
  return true;
}

bool EncoderWindow::agrees(const uint8_t* source, uint32_t length, uint32_t distance,
                           uint32_t from) const {
  uint32_t start = w_ - distance;
  uint32_t in_window = std::min(length, distance);
  for (uint32_t i = from; i < in_window; ++i) {
    if (at(start + i) != source[i]) return false;
  }
  // Beyond the current position the match repeats its own source bytes.
  for (uint32_t i = std::max(from, distance); i < length; ++i) {
    // With distance 2 and length 5, bytes 0 and 1 are compared with the window and bytes 2 to 4
    // with source[0] to source[2].
    if (source[i - distance] != source[i]) return false;
  }
  return true;
}

uint32_t EncoderWindow::find_distance(const uint8_t* source, uint32_t length) const {
  if (size_ == 0 || length < 3) return 0;
  uint8_t b = source[0];
  if (source[1] != b) return find_general(source, length);
  uint32_t run = 2;
  while (run < length && source[run] == b) ++run;
  if (run == length) return find_run(b, length);
  return find_after_run(source, length, run);
}

uint32_t EncoderWindow::find_general(const uint8_t* source, uint32_t length) const {
  // The two nearest positions are not in the triple chain yet.
  for (uint32_t d = 1; d <= 2 && d <= size_; ++d) {
    if (agrees(source, length, d, 0)) return d;
  }
  uint32_t hash = triple_hash(source[0], source[1], source[2]);
  uint32_t position = triple_head_[hash];
  // A head whose bytes now hash otherwise left the window with its whole
  // chain, and its ring position was taken again.
  if (position == kNone || triple_hash_at(position) != hash) return 0;
  uint32_t distance = (w_ - position) & 0xFFFF;
  if (distance == 0) distance = kRingSize;
  // Chain positions are at least three behind w: their first three bytes
  // lie in the window.
  auto byte_at = [&](uint32_t d, uint32_t i) { return i < d ? at(w_ - d + i) : source[i - d]; };
  do {
    if (distance > size_) return 0;
    if (at(position) == source[0] && at(position + 1) == source[1] &&
        at(position + 2) == source[2] && byte_at(distance, length - 1) == source[length - 1] &&
        byte_at(distance, length - 2) == source[length - 2] &&
        agrees(source, length, distance, 3)) {
      return distance;
    }
  } while (step_chain(triple_link_, position, distance));
  return 0;
}

bool EncoderWindow::agrees_run(uint8_t b, uint32_t length, uint32_t distance) const {
  uint32_t start = w_ - distance;
  for (uint32_t i = 0; i < length && i < distance; ++i) {
    if (at(start + i) != b) return false;
  }
  return true;
}

uint32_t EncoderWindow::find_run(uint8_t b, uint32_t length) const {
  // The byte before w continues into the source's run: distance 1 repeats it.
  if (at(w_ - 1u) == b) return 1;
  uint32_t position = head_[pair_index(b, b)];
  if (position == kNone) return 0;
  uint32_t distance = (w_ - position) & 0xFFFF;
  if (distance == 0) distance = kRingSize;
  while (distance <= size_) {
    // `position` is the newest (b, b) entry of an earlier run, which ends
    // one byte further on; the nearest start inside it ends with the run.
    uint32_t run = run_back_[(position + 1) & 0xFFFF];
    if (run >= length) {
      // With b b b b x before w, the newest (b, b) is at distance 3 in a run of 4; length 3 gives
      // 3 + 3 - 2 = 4, the second b.
      uint32_t found = distance + length - 2;
      // `run_back_` may count bytes that have since left the window, hence the check against
      // `size_`.
      return found <= size_ && agrees_run(b, length, found) ? found : 0;
    }
    // Step to the run's first position, then on to the previous run.
    distance += run - 2;
    if (distance > size_) return 0;
    position = (position - (run - 2)) & 0xFFFF;
    if (!next_in_chain(position, distance)) return 0;
  }
  return 0;
}

uint32_t EncoderWindow::find_after_run(const uint8_t* source, uint32_t length, uint32_t run) const {
  // Candidates end their run of b at a position whose pair is (b, c).
  uint32_t position = head_[pair_index(source[0], source[run])];
  if (position == kNone) return 0;
  uint32_t distance = (w_ - position) & 0xFFFF;
  if (distance == 0) distance = kRingSize;
  do {
    uint32_t start_distance = distance + run - 1;
    if (start_distance > size_) return 0;
    if (at(position) == source[0] && at(position + 1) == source[run] &&
        run_back_[position] >= run && agrees(source, length, start_distance, run + 1)) {
      return start_distance;
    }
  } while (next_in_chain(position, distance));
  return 0;
}

std::vector<uint8_t> EncoderWindow::export_bytes() const {
  // The cap equals that of start_entry(), so an export passed there as the dictionary is taken
  // whole.
  uint32_t count = std::min(size_, kMaxWindowSize);
  std::vector<uint8_t> out(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = at(w_ - count + i);
  return out;
}

}  // namespace zop::encoder
