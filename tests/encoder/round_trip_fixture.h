// Helpers of the tests that decode the encoder's streams back to their
// source: named cases of data and of settings, crossed in a loop, and the
// decode of a stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/memory_io.h"
#include "encoder/engine_settings.h"

namespace zop::encoder::testing {

using Bytes = std::vector<uint8_t>;

struct DataCase {
  std::string name;
  std::function<Bytes()> make;
};

struct SettingsCase {
  std::string name;
  std::function<void(EngineSettings&)> apply;
};

// What `decoder` decodes from `stream`, its window as the entries before
// left it; the decode must succeed.
inline Bytes decode(const Bytes& stream, size_t original_length,
                    const codec::FormatSettings& format, codec::Decoder& decoder) {
  codec::MemorySource stored(stream);
  codec::VectorSink out;
  codec::EntryLengths lengths{static_cast<uint32_t>(stream.size()),
                              static_cast<uint32_t>(original_length)};
  EXPECT_EQ(decoder.decode_entry(stored, lengths, format, out), codec::DecodeResult::kOk);
  return out.bytes;
}

// The same with a decoder of its own, starting from `dictionary`.
inline Bytes decode(const Bytes& stream, size_t original_length,
                    const codec::FormatSettings& format, const Bytes& dictionary = {}) {
  codec::Decoder decoder;
  decoder.set_dictionary(dictionary.data(), dictionary.size());
  return decode(stream, original_length, format, decoder);
}

}  // namespace zop::encoder::testing
