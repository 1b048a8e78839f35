// Any stored bytes, with settings and an original length drawn from the
// first bytes, through the decoder's extract path: it must never crash,
// hang or touch memory outside its areas, and never produce more bytes than
// the original length (unless the entry is copied).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/decoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zop::fuzz::FuzzEntry entry;
  if (!zop::fuzz::take_entry(data, size, entry)) return 0;
  static zop::codec::Decoder decoder;  // the window carries over, as in a run
  if (entry.use_dictionary) {
    decoder.set_dictionary(entry.stored, entry.stored_size);
  } else {
    decoder.set_dictionary(nullptr, 0);
  }
  zop::fuzz::MemorySource source({entry.stored, entry.stored_size});
  zop::fuzz::CountingSink sink;
  zop::codec::EntryLengths lengths{static_cast<uint32_t>(entry.stored_size),
                                   entry.original_length};
  decoder.decode_entry(source, lengths, entry.format, sink);
  if (lengths.stored_length != lengths.original_length && sink.bytes > entry.original_length) {
    std::abort();
  }
  return 0;
}
