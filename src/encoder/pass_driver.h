// The passes that compress one entry, in the order the add command runs
// them:
//
//  1. the tokenising pass reads the source and writes the token file;
//  2. unless compress_only, the first optimisation pass encodes the token
//     file into the first trial stream, prints its length and ";", and the
//     decoder's analysis decodes that stream back into a new token file,
//     every symbol with extra bits charged the extra-bit charge (1, or 0
//     with the preset -1);
//  3. the second optimisation pass encodes that token file into the second
//     trial stream and prints its length and ";"; the shorter of the two
//     (the first when both are equal) becomes the trial stream, and when it
//     is the first the charge is lowered by one; the trial stream is decoded
//     back into the token file once more;
//  3a. with the strong method (-hx), its stream goes into the trial file the
//     trial stream does not use and its length and ";" are printed; when it
//     is shorter than the data and than the trial stream, and decodes back
//     to the source, it becomes the trial stream (also with compress_only);
//  4. the final pass encodes the last token file into the caller's sink
//     (the program writes it straight into the archive);
//  5. the choice: the data itself when the final stream is not shorter than
//     the data, else the trial stream when it is shorter than the final
//     one, else the final stream; the history a solid chain continues from
//     is the window the kept stream left.
//
// The driver owns no file: the token file and the trial streams live in a
// PassStore, the source and the final sink come from the caller. Given
// threads enough, an entry of kOverlapLeast to kOverlapLimit bytes goes through the
// passes at once instead (overlapped_passes.h), its files held in memory
// and the store untouched; what is printed and written is the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codec/byte_io.h"
#include "codec/decoder.h"
#include "encoder/engine_settings.h"
#include "encoder/overlapped_passes.h"
#include "encoder/pass_store.h"
#include "encoder/pass_tables.h"
#include "encoder/progress.h"

namespace zop::encoder {

struct PassInput {
  // The entry's bytes; every pass reads them again from position 0.
  codec::SeekableSource& source;
  uint64_t length;
  // Preset dictionary or the history the previous entry of a solid chain left.
  std::span<const uint8_t> dictionary = {};
  // Whether the history of the kept stream is wanted (a solid chain).
  bool solid = false;
};

enum class Kept : uint8_t {
  kStored,  // no stream is shorter than the data
  kFinal,   // the final pass's stream
  kTrial,   // the trial stream (the final pass came out longer)
};

class PassDriver {
 public:
  // `threads`: the threads the passes of one entry may keep busy; with
  // fewer than kOverlapThreads, one pass after another on the caller's.
  PassDriver(const EngineSettings& settings, PassStore& store, ProgressOutput& progress,
             unsigned threads = 1);

  // Whether an entry of `length` bytes goes through the passes at all
  // (bytes are taken and the method is not -m0).
  static bool encodes(const EngineSettings& settings, uint64_t length);

  // From now on the passes work in `tables` (kept by the caller from one
  // driver to the next) instead of tables of the driver's own.
  void use_tables(PassTables& tables) { borrowed_tables_ = &tables; }

  // The tokenising pass and, unless compress_only, the two optimisation
  // passes. `source_tap` sees every block of source bytes the tokenising
  // pass reads (the entry checksum). False when the entry is to be stored
  // without a final pass: nothing to encode, the source gave fewer bytes
  // than `length`, or a trial stream did not decode back.
  bool run_trials(const PassInput& input, codec::ByteSink* source_tap = nullptr);
  // After run_trials() returned true: the final pass into `out`; its length.
  uint64_t run_final(const PassInput& input, codec::ByteSink& out);
  // What the entry keeps, given the final stream's length as written; with
  // no final pass (run_trials() false), kStored.
  Kept choose(uint64_t final_length);

  // After choose() gave kTrial: the trial stream, written to `out` in pieces
  // of 64 KiB, its file (where the passes one after another left it) and its
  // length.
  void copy_trial(codec::ByteSink& out);
  PassFile trial_file() const { return trial_->file; }
  uint64_t trial_length() const { return trial_->length; }
  // After choose() gave kFinal or kTrial of a solid input: the window the
  // kept stream left.
  const std::vector<uint8_t>& history() const { return history_; }

 private:
  struct Trial {
    // Declared so that the type counts as constructible inside the class that
    // holds it (clang does not look at the member initialisers there).
    Trial() {}
    PassFile file = PassFile::kFirstTrial;
    uint64_t length = 0;
    std::vector<uint8_t> window;  // solid input: the window the stream left
    // The stream held in memory by the passes at once, instead of `file`.
    const std::vector<uint8_t>* stream = nullptr;
  };

  bool tokenise(const PassInput& input, codec::ByteSink* source_tap);
  // The two optimisation passes; false when a trial stream did not decode.
  bool optimise(const PassInput& input);
  // The strong method's stream, into the trial file the kept trial does not
  // use; it becomes the trial stream when it is shorter than the data and
  // the trial stream and decodes back to the source.
  void run_strong(const PassInput& input);
  bool decodes_to_source(const Trial& trial, const PassInput& input);
  Trial encode_trial(const PassInput& input, PassFile file);
  bool analyse(const Trial& trial, const PassInput& input, int8_t charge);
  bool overlaps(const PassInput& input) const;
  // The passes' tables, made at the first pass and kept for every later one
  // of this driver.
  PassTables& tables();

  const EngineSettings& settings_;
  PassStore& store_;
  ProgressOutput& progress_;
  unsigned threads_;
  std::unique_ptr<PassTables> tables_;
  PassTables* borrowed_tables_ = nullptr;
  std::unique_ptr<OverlappedPasses> overlapped_;
  uint64_t length_ = 0;
  bool final_ready_ = false;
  std::optional<Trial> trial_;
  std::vector<uint8_t> final_window_;
  std::vector<uint8_t> history_;
};

}  // namespace zop::encoder
