// The tokenising pass: the match finder reads the source once and leaves a
// position record for every byte; the parse turns the records into literal
// counts and match lengths and writes them as the token file. Distances are
// not kept: the block encoder finds them again in its own window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/byte_io.h"
#include "codec/stream_format.h"
#include "encoder/engine_settings.h"
#include "encoder/match_finder.h"
#include "encoder/progress.h"

namespace zop::encoder {

// The most bytes of a preset dictionary (or of the previous entry's window in
// a solid run) that are loaded before the entry's first byte.
inline constexpr size_t kMaxDictionaryBytes = codec::kMaxDictionaryBytes;

// Reads `source` to its end and writes the token file to `token_file`.
// `dictionary` holds the preset window bytes (empty when none is in force; only
// its first kMaxDictionaryBytes are used). Every block of source bytes is passed
// to `source_tap`, when one is given, as soon as it has been read, so that the
// caller can checksum the source. The progress indicator ("-", then the
// kilobyte counts) goes to `progress` unless settings.no_progress is set.
// Returns the number of bytes taken from the source, which is the sum of the
// token file's literal counts and match lengths.
// The token file goes to `token_file` in pieces of `token_piece_bytes`.
// With `parse_beside`, the parse runs on a thread of its own
// (parse_beside.h) and writes the token file there; the file is the same.
// `tables`, when given, are the match finder's, kept by the caller from one
// file to the next.
inline constexpr size_t kTokenPieceBytes = 32768;
uint64_t tokenise(codec::ByteSource& source, const EngineSettings& settings,
                  std::span<const uint8_t> dictionary, codec::ByteSink& token_file,
                  ProgressOutput& progress, codec::ByteSink* source_tap = nullptr,
                  size_t token_piece_bytes = kTokenPieceBytes, bool parse_beside = false,
                  MatchFinder::Tables* tables = nullptr);

}  // namespace zop::encoder
