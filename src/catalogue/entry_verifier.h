// Whether an entry's data checks out: a stored entry's bytes have the
// header's checksum; a compressed entry's stream decodes to exactly
// original_length bytes with the header's checksum. The verifier has a
// decoder of its own, so the window of the command's decoder is untouched;
// it garbles and preloads a dictionary as the command's decoder does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/byte_io.h"
#include "codec/format_settings.h"
#include "format/archive_format.h"
#include "services/garbling.h"

namespace zop::codec {
class Decoder;
}

namespace zop::catalogue {

struct VerifierSettings {
  codec::FormatSettings format;
  services::Garbler garbler;        // the run's: without a password the data is taken as it is
  std::vector<uint8_t> dictionary;  // -hu: preloaded before every entry (the first, when solid)
  // -ho: the window goes on from entry to entry, so the entries must be
  // checked in archive order, every one of them.
  bool solid = false;
};

class EntryVerifier {
 public:
  explicit EntryVerifier(VerifierSettings settings);
  ~EntryVerifier();
  EntryVerifier(const EntryVerifier&) = delete;
  EntryVerifier& operator=(const EntryVerifier&) = delete;

  // `data` delivers the entry's data as it lies in the archive; at most
  // header.data_size() bytes are taken from it. A stream that would write
  // more than original_length bytes is given up as soon as it does.
  bool verify(const format::EntryHeader& header, codec::ByteSource& data);

 private:
  VerifierSettings settings_;
  std::unique_ptr<codec::Decoder> decoder_;
};

}  // namespace zop::catalogue
