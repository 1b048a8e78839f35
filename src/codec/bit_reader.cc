#include "codec/bit_reader.h"

#include <algorithm>

#include "codec/stream_format.h"

namespace zop::codec {
namespace {
// The input buffer takes at most this many bytes per fetch.
constexpr uint32_t kInputChunkSize = 65535;
}  // namespace

BitReader::BitReader() : buffer_(kInputChunkSize) {}

bool BitReader::start(ByteSource& source, uint64_t stored_length) {
  source_ = &source;
  length_of_source_ = stored_length == kLengthOfSource;
  stored_length_ = stored_length;
  unread_ = stored_length;
  fetched_ = 0;
  taken_ = 0;
  bits_ = 0;
  bit_count_ = 0;
  exhausted_ = false;
  next_ = end_ = buffer_.data();
  return fetch_chunk();
}

bool BitReader::fetch_chunk() {
  if (unread_ == 0) return false;
  size_t want = unread_ < kInputChunkSize ? static_cast<size_t>(unread_) : kInputChunkSize;
  size_t got = source_->read(buffer_.data(), want);
  if (got > want) got = want;
  if (length_of_source_) {
    // Only a read that gives nothing ends the stream; its length is then known.
    fetched_ += got;
    if (got == 0) {
      unread_ = 0;
      stored_length_ = fetched_;
    }
  } else {
    // A source that delivers less than asked has ended.
    unread_ = got < want ? 0 : unread_ - got;
  }
  next_ = buffer_.data();
  end_ = next_ + got;
  return got > 0;
}

void BitReader::refill_slowly(int needed) {
  // Up to 56 held bits there is room for one more byte, and the shift stays at 0 or above.
  while (bit_count_ <= 56) {
    if (next_ == end_ && !fetch_chunk()) break;
    bits_ |= static_cast<uint64_t>(*next_++) << (56 - bit_count_);
    bit_count_ += 8;
    ++taken_;
  }
  if (bit_count_ < needed) {
    // Past the stored bytes: the missing bits read as zeros.
    exhausted_ = true;
    // The padding counts as taken bytes, so bits_read stays consistent. With 3 bits held and 10
    // needed, 7 are missing: one byte is added and 11 bits are held.
    taken_ += static_cast<uint64_t>(needed - bit_count_ + 7) / 8;
    bit_count_ += (needed - bit_count_ + 7) / 8 * 8;
  }
}

uint32_t BitReader::bounded_number(uint16_t n) { return bits(num_width(n)) + 1; }

uint32_t BitReader::copy_words(BitArea& area, uint32_t& position, uint32_t& count) {
  // First as many bits as bring `position` to a byte boundary.
  uint32_t ones = 0;
  const int lead = static_cast<int>((8 - (position & 7)) & 7);
  if (lead > 0) {
    uint64_t value = wide_bits(lead);
    area.put_wide(position, value, lead);
    ones += ones_in(value);
    position += static_cast<uint32_t>(lead);
    count -= static_cast<uint32_t>(lead);
  }
  // The bits in the bit buffer come from the last bytes taken from the
  // chunk, unless a chunk was fetched in between.
  const uint64_t consumed = static_cast<uint64_t>(next_ - buffer_.data());
  if (consumed * 8 < static_cast<uint64_t>(bit_count_)) return ones;
  const uint64_t source_bit = consumed * 8 - static_cast<uint64_t>(bit_count_);
  const uint64_t source_byte = source_bit / 8;
  const uint64_t valid = static_cast<uint64_t>(end_ - buffer_.data());
  // Each word reads nine bytes.
  if (valid < source_byte + 9) return ones;
  uint32_t words =
      static_cast<uint32_t>(std::min<uint64_t>(count / 64, (valid - source_byte - 9) / 8 + 1));
  if (words == 0 || !area.fits_bytes(position, 8 * words)) return ones;
  const int shift = static_cast<int>(source_bit & 7);
  ones += area.put_words(position, buffer_.data() + source_byte, shift, words);
  position += 64 * words;
  count -= 64 * words;
  // Reading goes on after the copied bits: the rest of a partly copied byte
  // in the bit buffer, the chunk from the next byte on.
  const uint64_t next_byte = source_byte + 8 * uint64_t{words};
  const uint8_t* next = buffer_.data() + next_byte;
  if (shift != 0) {
    bits_ = static_cast<uint64_t>(*next++) << (56 + shift);
    bit_count_ = 8 - shift;
  } else {
    bits_ = 0;
    bit_count_ = 0;
  }
  taken_ += static_cast<uint64_t>(next - next_);
  next_ = next;
  return ones;
}

uint32_t BitReader::copy_to(BitArea& area, uint32_t position, uint32_t count) {
  uint32_t ones = 0;
  if (count >= kWordCopyBits) ones = copy_words(area, position, count);
  while (count > 0) {
    int take = count < 56 ? static_cast<int>(count) : 56;
    uint64_t value = wide_bits(take);
    area.put_wide(position, value, take);
    ones += ones_in(value);
    position += static_cast<uint32_t>(take);
    count -= static_cast<uint32_t>(take);
  }
  return ones;
}

}  // namespace zop::codec
