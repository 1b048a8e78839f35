// The add command's side of the encoder: the source file's length window as
// a seekable byte source, the work files and the archive as sinks and
// sources, and the console as the place of the progress output. Garbling
// and the entry checksum are applied exactly where the adapters say, never
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/byte_io.h"
#include "encoder/progress.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_services.h"
#include "services/garbling.h"

namespace zop::commands {

// The bytes [start, start + length) of an open file; positions count from
// `start`. Every read goes through the file services at the record's
// position, so a break or a read error is handled there.
class WindowedSource final : public codec::SeekableSource {
 public:
  WindowedSource(services::FileServices& files, services::FileRecord& file, uint64_t start,
                 uint64_t length)
      : files_(files), file_(file), start_(start), length_(length) {}
  size_t read(uint8_t* buffer, size_t count) override;
  uint64_t position() const override { return position_; }
  void seek(uint64_t position) override { position_ = position; }

 private:
  services::FileServices& files_;
  services::FileRecord& file_;
  uint64_t start_;
  uint64_t length_;
  uint64_t position_ = 0;
};

// A whole file from its first byte (token files, trial streams).
class RecordSource final : public codec::ByteSource {
 public:
  RecordSource(services::FileServices& files, services::FileRecord& file)
      : files_(files), file_(file) {
    file_.position = 0;
  }
  size_t read(uint8_t* buffer, size_t count) override { return files_.read(file_, buffer, count); }

 private:
  services::FileServices& files_;
  services::FileRecord& file_;
};

// Writes to a file at its position; with a garbler (the archive), every
// piece is garbled just before it is written. Writes to the archive
// destination count in the archive write count.
class RecordSink final : public codec::ByteSink {
 public:
  RecordSink(services::FileServices& files, services::FileRecord& file,
             services::Garbler* garbler = nullptr)
      : files_(files), file_(file), garbler_(garbler) {}
  void write(const uint8_t* buffer, size_t count) override;

 private:
  services::FileServices& files_;
  services::FileRecord& file_;
  services::Garbler* garbler_;
};

// The tokenising pass hands every block of source bytes here: the entry
// checksum of the bytes taken.
class ChecksumTap final : public codec::ByteSink {
 public:
  explicit ChecksumTap(services::EntryChecksum& checksum) : checksum_(checksum) {}
  void write(const uint8_t* buffer, size_t count) override { checksum_.update(buffer, count); }

 private:
  services::EntryChecksum& checksum_;
};

class ConsoleProgress final : public encoder::ProgressOutput {
 public:
  explicit ConsoleProgress(services::Console& console) : console_(console) {}
  void print(std::string_view text) override { console_.text(text); }

 private:
  services::Console& console_;
};

}  // namespace zop::commands
