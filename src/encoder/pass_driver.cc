/*
 * Takes one entry through tokenising, optional trial encodings and a final encoding, then picks
 * the stream to keep. The calls go run_trials(), run_final(), choose(), and copy_trial() writes
 * out a kept trial. One after another, the passes talk through the files of the store, above all
 * the token file, which each analysis writes anew, and they rewind the source before reading it.
 * Entries that overlaps() accepts go through OverlappedPasses instead, which hands its results
 * back as the same kind of trial.
 */
#include "encoder/pass_driver.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "codec/memory_io.h"
#include "encoder/block_encoder.h"
#include "encoder/strong_encoder.h"
#include "encoder/tokeniser.h"

namespace zop::encoder {

namespace {
constexpr size_t kCopyPieceSize = 65536;
}  // namespace

PassDriver::PassDriver(const EngineSettings& settings, PassStore& store, ProgressOutput& progress,
                       unsigned threads)
    : settings_(settings), store_(store), progress_(progress), threads_(threads) {}

// Borrowed tables come first; otherwise one set is made at the first use and serves the later
// passes too.
PassTables& PassDriver::tables() {
  if (borrowed_tables_ != nullptr) return *borrowed_tables_;
  if (!tables_) tables_ = std::make_unique<PassTables>();
  return *tables_;
}

bool PassDriver::encodes(const EngineSettings& settings, uint64_t length) {
  return length > 0 && !settings.store_only;
}

// Drops what the previous entry left before anything can fail. A false return leaves final_ready_
// false, and choose() then answers kStored.
bool PassDriver::run_trials(const PassInput& input, codec::ByteSink* source_tap) {
  length_ = input.length;
  final_ready_ = false;
  trial_.reset();
  final_window_.clear();
  history_.clear();
  overlapped_.reset();
  if (overlaps(input)) {
    overlapped_ = std::make_unique<OverlappedPasses>(settings_, progress_);
    if (!overlapped_->run_trials(input, source_tap)) return false;
    OverlappedPasses::Trial& kept = overlapped_->trial();
    trial_.emplace();
    trial_->file = kept.first ? PassFile::kFirstTrial : PassFile::kSecondTrial;
    trial_->length = kept.length;
    trial_->window = std::move(kept.window);
    // Only a pointer into bytes that overlapped_ owns, so overlapped_ has to live until
    // copy_trial() is done with it.
    trial_->stream = kept.stream;
    return final_ready_ = true;
  }
  if (!encodes(settings_, input.length) || !tokenise(input, source_tap)) return false;
  if (!settings_.compress_only && !optimise(input)) return false;
  if (settings_.strong_method) run_strong(input);
  return final_ready_ = true;
}

// Each analysis replaces the token file: the first one feeds the second trial, the last one feeds
// run_final(). With an extra_bit_charge of 3 and preset_1 set, the first analysis uses 2; the last
// uses 2 if the second trial is shorter, else 1.
bool PassDriver::optimise(const PassInput& input) {
  int8_t charge =
      static_cast<int8_t>(settings_.analysis.extra_bit_charge - (settings_.preset_1 ? 1 : 0));
  Trial first = encode_trial(input, PassFile::kFirstTrial);
  if (!analyse(first, input, charge)) return false;
  Trial second = encode_trial(input, PassFile::kSecondTrial);
  // Equal lengths keep the first trial, whose stream was already analysed with the current charge;
  // lowering the charge makes its second analysis a different one.
  const bool second_shorter = second.length < first.length;
  if (!second_shorter) --charge;
  trial_ = std::move(second_shorter ? second : first);
  return analyse(*trial_, input, charge);
}

void PassDriver::run_strong(const PassInput& input) {
  Trial strong;
  // Takes the trial file that the kept trial does not occupy, as that stream may still win.
  // Without a trial it is kFirstTrial.
  strong.file = trial_ && trial_->file == PassFile::kFirstTrial ? PassFile::kSecondTrial
                                                                : PassFile::kFirstTrial;
  codec::ByteSink& stream = store_.create(strong.file);
  input.source.seek(0);
  StrongEncoder encoder(settings_, progress_);
  strong.length = encoder.encode({input.source, input.length, input.dictionary}, stream);
  if (input.solid) strong.window = encoder.window_export();
  store_.close(strong.file);
  progress_.print(std::to_string(static_cast<uint32_t>(strong.length)));
  progress_.print(";");
  // A stream as long as the data would be read as the data itself.
  if (strong.length >= input.length) return;
  // A tie keeps the earlier trial, which also spares the decoding below.
  if (trial_ && trial_->length <= strong.length) return;
  // The strong stream replaces the trial only after it decodes to the source bytes; otherwise
  // trial_ stays as it was.
  if (!decodes_to_source(strong, input)) return;
  trial_ = std::move(strong);
}

// Without the optimisation passes only the final encoding could go beside
// the tokenising pass: it would save about a quarter of the wall time for a
// tenth or more of processor time (the bytes handed between threads, the
// threads' own memory), so such an entry goes through its passes one after
// another.
bool PassDriver::overlaps(const PassInput& input) const {
  // Both size bounds are inclusive: 65536 bytes may overlap, 65535 may not.
  return threads_ >= kOverlapThreads && encodes(settings_, input.length) &&
         !settings_.compress_only && !settings_.strong_method && input.length >= kOverlapLeast &&
         input.length <= kOverlapLimit;
}

// Needs a trial in trial_. Its bytes come from memory if an overlapped run made it, else from its
// file, which is then opened and closed here.
void PassDriver::copy_trial(codec::ByteSink& out) {
  std::optional<codec::MemorySource> memory;
  if (trial_->stream != nullptr) memory.emplace(*trial_->stream);
  codec::ByteSource& source = memory ? *memory : store_.open(trial_->file);
  std::vector<uint8_t> piece(kCopyPieceSize);
  while (size_t got = source.read(piece.data(), piece.size())) out.write(piece.data(), got);
  if (!memory) store_.close(trial_->file);
}

// Reads the token file as the last analysis left it, or as tokenise() left it when there were no
// trials. An overlapped run has its final stream under way already and only delivers it.
uint64_t PassDriver::run_final(const PassInput& input, codec::ByteSink& out) {
  if (overlapped_) return overlapped_->run_final(out, final_window_);
  codec::ByteSource& tokens = store_.open(PassFile::kTokens);
  input.source.seek(0);
  BlockEncoder encoder(settings_, progress_, tables().window);
  const uint64_t length =
      encoder.encode({tokens, input.source, input.length, input.dictionary}, out);
  if (input.solid) final_window_ = encoder.window_export();
  store_.close(PassFile::kTokens);
  return length;
}

// Ties go to the simpler outcome: for a source of 1000 bytes, a final length of 1000 means stored,
// and a trial of 900 against a final 900 means final. history_ takes the window belonging to the
// stream kept, so it stays empty for a stored entry.
Kept PassDriver::choose(uint64_t final_length) {
  if (!final_ready_ || final_length >= length_) return Kept::kStored;
  if (trial_ && trial_->length < final_length) {
    history_ = std::move(trial_->window);
    return Kept::kTrial;
  }
  history_ = std::move(final_window_);
  return Kept::kFinal;
}

bool PassDriver::tokenise(const PassInput& input, codec::ByteSink* source_tap) {
  codec::ByteSink& tokens = store_.create(PassFile::kTokens);
  input.source.seek(0);
  const uint64_t taken =
      encoder::tokenise(input.source, settings_, input.dictionary, tokens, progress_, source_tap,
                        kTokenPieceBytes, false, &tables().finder);
  store_.close(PassFile::kTokens);
  // A source that ends before its stated length makes run_trials() fail, since the later passes
  // count on input.length bytes.
  return taken == input.length;
}

// Has two store files open at once, the tokens to read and the trial to write; both are closed
// before returning, so that analyse() can open them the other way round.
PassDriver::Trial PassDriver::encode_trial(const PassInput& input, PassFile file) {
  Trial trial;
  trial.file = file;
  codec::ByteSink& stream = store_.create(file);
  codec::ByteSource& tokens = store_.open(PassFile::kTokens);
  input.source.seek(0);
  BlockEncoder encoder(settings_, progress_, tables().window);
  trial.length = encoder.encode({tokens, input.source, input.length, input.dictionary}, stream);
  if (input.solid) trial.window = encoder.window_export();
  store_.close(PassFile::kTokens);
  store_.close(file);
  progress_.print(std::to_string(static_cast<uint32_t>(trial.length)));
  progress_.print(";");
  return trial;
}

namespace {

// Compares what it is given with the source, read on from where it stands.
class SourceComparison final : public codec::ByteSink {
 public:
  explicit SourceComparison(codec::ByteSource& source) : source_(source) {}
  void write(const uint8_t* buffer, size_t count) override {
    while (count > 0 && same_) {
      // A write of 10000 bytes is compared as 4096, 4096 and 1808. A short read of the source
      // counts as a difference, and after one the rest is ignored.
      size_t n = std::min(count, expected_.size());
      same_ = source_.read(expected_.data(), n) == n &&
              std::equal(buffer, buffer + n, expected_.begin());
      buffer += n;
      count -= n;
      written_ += n;
    }
  }
  // The count matters too: output that stops early matches as far as it goes, yet is not the whole
  // source.
  bool same(uint64_t length) const { return same_ && written_ == length; }

 private:
  codec::ByteSource& source_;
  std::array<uint8_t, 4096> expected_{};
  uint64_t written_ = 0;
  bool same_ = true;
};

}  // namespace

bool PassDriver::decodes_to_source(const Trial& trial, const PassInput& input) {
  codec::ByteSource& stream = store_.open(trial.file);
  input.source.seek(0);
  SourceComparison comparison(input.source);
  codec::Decoder& decoder = tables().decoder;
  // The decoder is shared with analyse() and kept between passes, so the dictionary is set before
  // each use.
  decoder.set_dictionary(input.dictionary.data(), input.dictionary.size());
  const codec::EntryLengths lengths{static_cast<uint32_t>(trial.length),
                                    static_cast<uint32_t>(input.length)};
  const codec::DecodeResult result =
      decoder.decode_entry(stream, lengths, settings_.format, comparison);
  store_.close(trial.file);
  return result == codec::DecodeResult::kOk && comparison.same(input.length);
}

// The trial's file must be closed and the old token file no longer needed. Both files are closed
// before the result is looked at, so a failed decoding leaves neither open.
bool PassDriver::analyse(const Trial& trial, const PassInput& input, int8_t charge) {
  codec::ByteSource& stream = store_.open(trial.file);
  codec::ByteSink& tokens = store_.create(PassFile::kTokens);
  codec::AnalysisSettings analysis = settings_.analysis;
  analysis.extra_bit_charge = charge;
  codec::Decoder& decoder = tables().decoder;
  decoder.set_dictionary(input.dictionary.data(), input.dictionary.size());
  const codec::EntryLengths lengths{static_cast<uint32_t>(trial.length),
                                    static_cast<uint32_t>(input.length)};
  const codec::DecodeResult result =
      decoder.analyse_entry(stream, lengths, settings_.format, analysis, tokens);
  store_.close(trial.file);
  store_.close(PassFile::kTokens);
  return result == codec::DecodeResult::kOk;
}

}  // namespace zop::encoder
