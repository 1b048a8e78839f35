#include "encoder/overlapped_passes.h"

#include <exception>
#include <string>
#include <utility>

#include "codec/bit_reader.h"
#include "codec/decoder.h"
#include "encoder/block_encoder.h"
#include "encoder/blockwise_analysis.h"
#include "encoder/pass_driver.h"
#include "encoder/tokeniser.h"

namespace zop::encoder {

namespace {

// The token files go to the next pass in pieces of this many bytes, so that
// it can go on soon after a block of its own has been read.
constexpr uint32_t kHandOverPiece = 4096;

// The source bytes as the tokenising pass takes them: for the later passes,
// and for the caller's tap.
// Sets `read` once the source's last byte is taken: the tokenising pass then
// has at most its input buffer (64 KiB) left to examine.
class SourceTee final : public codec::ByteSink {
 public:
  SourceTee(SharedBytes& bytes, codec::ByteSink* tap, uint64_t length, std::atomic<bool>& read)
      : bytes_(bytes), tap_(tap), left_(length), read_(read) {}
  void write(const uint8_t* buffer, size_t count) override {
    if (tap_ != nullptr) tap_->write(buffer, count);
    bytes_.append(buffer, count);
    left_ -= std::min<uint64_t>(left_, count);
    if (left_ == 0) read_.store(true, std::memory_order_relaxed);
  }

 private:
  SharedBytes& bytes_;
  codec::ByteSink* tap_;
  uint64_t left_;
  std::atomic<bool>& read_;
};

// Where each block of a trial stream ends: for the analysis of the stream,
// and for the gate of the choices.
class TrialBlockEnds final : public BlockEncoder::BlockEnds {
 public:
  TrialBlockEnds(SharedBytes& records, BranchGate& gate, int trial)
      : records_(records), gate_(gate), trial_(trial) {}
  void block_written(uint64_t end_bit, uint8_t partial, uint64_t source_end) override {
    records_.block_written(end_bit, partial, source_end);
    gate_.block_written(trial_, {source_end, end_bit, partial});
  }

 private:
  BlockEndRecords records_;
  BranchGate& gate_;
  int trial_;
};

// Waits until `bytes` has its first byte or has ended: a pass abandoned
// before its input begins makes none of its tables.
void wait_for_first(SharedBytes& bytes) {
  uint8_t first;
  bytes.read_at(0, &first, 1);
}

}  // namespace

OverlappedPasses::OverlappedPasses(const EngineSettings& settings, ProgressOutput& progress,
                                   BranchGate::Expectation expectation)
    : settings_(settings), progress_(progress), gate_(trials_, expectation) {}

OverlappedPasses::~OverlappedPasses() {
  cancel();
  for (Task& task : tasks_) {
    if (task.valid()) task.wait();
  }
}

void OverlappedPasses::cancel() {
  for (SharedBytes* bytes :
       {&source_, &tokens_, &trials_[0].bytes, &trials_[0].block_ends, &first_tokens_,
        &trials_[1].bytes, &trials_[1].block_ends, &choice_tokens_[0], &choice_tokens_[1]}) {
    bytes->cancel();
  }
  gate_.cancel();
}

template <class Work>
OverlappedPasses::Task OverlappedPasses::start(Work work) {
  return std::async(std::launch::async, [this, work] {
    try {
      work();
    } catch (const PassesCancelled&) {
      // Abandoned: its result is not used.
    } catch (...) {
      {
        std::lock_guard lock(failure_mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      cancel();
    }
  });
}

void OverlappedPasses::wait(Task& task) {
  task.get();
  std::lock_guard lock(failure_mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

OverlappedPasses::Task OverlappedPasses::encode(SharedBytes& tokens, Encoding& encoding,
                                                int trial) {
  return start([this, &tokens, &encoding, trial] {
    TrialStream& stream = trials_[trial];
    SharedSource token_file(tokens);
    SharedSource source(source_);
    SharedSink sink(stream.bytes);
    TrialBlockEnds block_ends(stream.block_ends, gate_, trial);
    BlockEncoder encoder(settings_, encoding.recording,
                         {.block_ends = &block_ends, .parallel_sections = &source_read_});
    encoding.trial.length = encoder.encode({token_file, source, length_, dictionary_}, sink);
    if (solid_) encoding.trial.window = encoder.window_export();
    encoding.trial.stream = &stream.bytes.bytes();
    stream.bytes.finish();
    stream.block_ends.finish();
  });
}

OverlappedPasses::Task OverlappedPasses::analyse(TrialStream& stream, int8_t charge,
                                                 SharedBytes& tokens, bool& decoded) {
  return start([this, &stream, charge, &tokens, &decoded] {
    wait_for_first(stream.block_ends);
    SharedSink token_file(tokens);
    codec::Decoder decoder;
    decoder.set_dictionary(dictionary_.data(), dictionary_.size());
    codec::AnalysisSettings analysis = settings_.analysis;
    analysis.extra_bit_charge = charge;
    analysis.token_piece_bytes = kHandOverPiece;
    analysis.token_piece_per_block = true;
    const codec::EntryLengths lengths{codec::kLengthOfSource, static_cast<uint32_t>(length_)};
    decoder.begin_blocks(lengths, settings_.format, analysis, token_file);
    decoded = analyse_by_blocks(decoder, stream.bytes, stream.block_ends);
    tokens.finish();
  });
}

OverlappedPasses::Task OverlappedPasses::encode_final(SharedBytes& tokens, Final& final) {
  return start([this, &tokens, &final] {
    wait_for_first(tokens);
    SharedSource token_file(tokens);
    SharedSource source(source_);
    BlockEncoder encoder(settings_, final.recording, {.parallel_sections = &source_read_});
    final.length = encoder.encode({token_file, source, length_, dictionary_}, final.recording);
    if (solid_) final.window = encoder.window_export();
  });
}

bool OverlappedPasses::run_trials(const PassInput& input, codec::ByteSink* source_tap) {
  length_ = input.length;
  solid_ = input.solid;
  dictionary_.assign(input.dictionary.begin(), input.dictionary.end());
  // Room for the whole source at once: growing it would copy it again on
  // the tokenising pass's thread.
  source_.reserve(length_);
  const int8_t charge =
      static_cast<int8_t>(settings_.analysis.extra_bit_charge - (settings_.preset_1 ? 1 : 0));
  second_.trial.first = false;
  tasks_.push_back(encode(tokens_, first_, 0));
  tasks_.push_back(analyse(trials_[0], charge, first_tokens_, decoded_[0]));
  tasks_.push_back(encode(first_tokens_, second_, 1));
  // The second analysis and the final pass of either choice: the first
  // trial kept, with the charge lowered, or the second; each goes on only
  // while the gate expects it to be taken.
  tasks_.push_back(
      analyse(gate_.branch(0), static_cast<int8_t>(charge - 1), choice_tokens_[0], decoded_[1]));
  tasks_.push_back(analyse(gate_.branch(1), charge, choice_tokens_[1], decoded_[2]));
  tasks_.push_back(encode_final(choice_tokens_[0], finals_[0]));
  tasks_.push_back(encode_final(choice_tokens_[1], finals_[1]));

  SourceTee tee(source_, source_tap, length_, source_read_);
  SharedSink tokens(tokens_);
  input.source.seek(0);
  uint64_t taken = 0;
  try {
    taken = encoder::tokenise(input.source, settings_, input.dictionary, tokens, progress_, &tee,
                              kHandOverPiece, true);
  } catch (...) {
    cancel();
    throw;
  }
  source_.finish();
  tokens_.finish();
  // A source shorter than its length ends here.
  source_read_.store(true, std::memory_order_relaxed);
  if (taken != length_) return false;

  wait(tasks_[0]);
  first_.recording.replay(progress_);
  progress_.print(std::to_string(static_cast<uint32_t>(first_.trial.length)));
  progress_.print(";");
  wait(tasks_[1]);
  if (!decoded_[0]) return false;
  wait(tasks_[2]);
  second_.recording.replay(progress_);
  progress_.print(std::to_string(static_cast<uint32_t>(second_.trial.length)));
  progress_.print(";");
  const size_t choice = second_.trial.length < first_.trial.length ? 1 : 0;
  try {
    gate_.decide(static_cast<int>(choice));
  } catch (const PassesCancelled&) {
    // A pass failed meanwhile: waiting for the choice's analysis reports it.
  }
  choice_tokens_[1 - choice].cancel();
  kept_ = choice == 1 ? &second_.trial : &first_.trial;
  wait(tasks_[3 + choice]);
  if (!decoded_[1 + choice]) return false;
  final_task_ = 5 + choice;
  return true;
}

uint64_t OverlappedPasses::run_final(codec::ByteSink& out, std::vector<uint8_t>& window) {
  wait(tasks_[final_task_]);
  Final& final = finals_[final_task_ == 6 ? 1 : 0];
  final.recording.replay(progress_, out);
  window = std::move(final.window);
  return final.length;
}

}  // namespace zop::encoder
