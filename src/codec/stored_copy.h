// The copy path of an entry: its stored bytes written unchanged, first the
// stored length modulo 64 KiB, then whole 64 KiB chunks.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/byte_io.h"

namespace zop::codec {

inline constexpr uint32_t kStoredChunkSize = 65536;

// `buffer` holds at least one chunk. A source that ends early leaves the
// rest unwritten; the caller's length test reports it.
void copy_stored(ByteSource& source, uint32_t stored_length, ByteSink& sink,
                 std::vector<uint8_t>& buffer);

}  // namespace zop::codec
