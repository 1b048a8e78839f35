/*
 * Copies a stored entry from source to sink through a caller-owned buffer that grows when needed
 * and never shrinks.
 */
#include "codec/stored_copy.h"

#include <algorithm>

namespace zop::codec {

void copy_stored(ByteSource& source, uint32_t stored_length, ByteSink& sink,
                 std::vector<uint8_t>& buffer) {
  // No chunk is longer than the entry.
  size_t longest = std::min<size_t>(stored_length, kStoredChunkSize);
  if (buffer.size() < longest) buffer.resize(longest);
  // The odd-sized chunk goes first: 2 * kStoredChunkSize + 5 bytes are written as 5, then two full
  // chunks.
  uint32_t chunk = stored_length % kStoredChunkSize;
  uint32_t left = stored_length;
  while (left > 0) {
    if (chunk == 0) chunk = kStoredChunkSize;
    size_t got = 0;
    while (got < chunk) {
      size_t n = source.read(buffer.data() + got, chunk - got);
      if (n == 0) break;
      got += n;
    }
    // When the source ends early, the partial chunk is still written before the copy stops.
    if (got > 0) sink.write(buffer.data(), got);
    if (got < chunk) return;
    left -= chunk;
    chunk = 0;
  }
}

}  // namespace zop::codec
