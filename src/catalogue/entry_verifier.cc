/*
 * Passes an entry through a chain in which the decoder reads from an adapter that limits and
 * ungarbles the stored bytes, and writes into a sink that counts and checksums them without
 * keeping them. The verdict is drawn from that sink once decoding has ended. The decoder is set up
 * once, in the constructor, and then serves every call, while the adapter, the sink and the
 * garbler copy last for one entry.
 */
#include "catalogue/entry_verifier.h"

#include <algorithm>

#include "codec/decoder.h"
#include "services/checksum.h"
#include "services/garbling.h"

namespace zop::catalogue {

namespace {

// The entry's data, cut to its length and ungarbled.
class EntryData final : public codec::ByteSource {
 public:
  EntryData(codec::ByteSource& data, uint64_t size, services::Garbler& garbler)
      : data_(data), left_(size), garbler_(garbler) {}
  size_t read(uint8_t* buffer, size_t count) override {
    // The minimum is taken in 64 bits before the cast, so a large remainder is not cut first. With
    // 5 bytes left, a request for 8 asks for 5.
    size_t got = data_.read(buffer, static_cast<size_t>(std::min<uint64_t>(count, left_)));
    left_ -= got;
    garbler_.apply(buffer, got);
    return got;
  }

 private:
  codec::ByteSource& data_;
  uint64_t left_;
  services::Garbler& garbler_;
};

struct TooLong {};

// Checksums what the decoder writes; gives up once it is more than expected.
class CheckedOutput final : public codec::ByteSink {
 public:
  explicit CheckedOutput(uint32_t expected) : expected_(expected) { checksum_.start(); }
  void write(const uint8_t* buffer, size_t count) override {
    written_ += count;
    // With 10 bytes expected, writes of 6 and 5 reach 11 and throw before the second is
    // checksummed.
    if (written_ > expected_) throw TooLong{};
    checksum_.update(buffer, count);
  }
  uint64_t written() const { return written_; }
  uint32_t checksum() const { return checksum_.value(); }

 private:
  uint64_t expected_;
  uint64_t written_ = 0;
  services::EntryChecksum checksum_;
};

}  // namespace

EntryVerifier::EntryVerifier(VerifierSettings settings)
    : settings_(std::move(settings)), decoder_(std::make_unique<codec::Decoder>()) {
  decoder_->set_solid(settings_.solid);
  if (!settings_.dictionary.empty()) {
    decoder_->set_dictionary(settings_.dictionary.data(), settings_.dictionary.size());
  }
}

EntryVerifier::~EntryVerifier() = default;

bool EntryVerifier::verify(const format::EntryHeader& header, codec::ByteSource& data) {
  // A fresh copy for each entry, so garbling never continues from the entry before; the adapter
  // refers to it, so it must live until decoding ends.
  services::Garbler garbler = settings_.garbler;
  garbler.restart();
  EntryData stored(data, header.data_size(), garbler);
  CheckedOutput output(header.original_length);
  try {
    codec::DecodeResult result = decoder_->decode_entry(
        stored, {header.data_size(), header.original_length}, settings_.format, output);
    if (result != codec::DecodeResult::kOk) return false;
  } catch (const TooLong&) {
    return false;
  }
  // The sink stops only output that is too long; output that ends short is caught here.
  return output.written() == header.original_length && output.checksum() == header.checksum;
}

}  // namespace zop::catalogue
