// The files a run may create in the work directory (-hw) on the work drive
// (-b): the encoder's token file and trial streams, the history window of
// the solid mode and the selection list file. Only files created in this
// run are deleted by the exit sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/name_record.h"
#include "services/file_record.h"
#include "services/file_services.h"

namespace zop::services {

enum class WorkFileKind : uint8_t {
  kTokens,      // ZOPSTMP2.TMP: the token file of the encoder
  kTrial1,      // ZOPSTMP1.TMP: first trial stream
  kTrial0,      // ZOPSTMP0.TMP: second trial stream
  kHistory,     // ZOPSTMP3.TMP: the history window of the solid mode (-ho)
  kListOutput,  // ZOPNAMES.LST, or the name given with -f
};
inline constexpr size_t kWorkFileCount = 5;
inline constexpr std::array<std::string_view, kWorkFileCount> kWorkFileNames = {
    "ZOPSTMP2.TMP", "ZOPSTMP1.TMP", "ZOPSTMP0.TMP", "ZOPSTMP3.TMP", "ZOPNAMES.LST"};

// Where the work files go.
struct WorkFileSettings {
  uint8_t work_drive = 0;           // -b, -hw
  host::PathBuffer work_directory;  // -hw: empty = the current directory of each drive
  // -f: drive and name of the generated list file, which is then kept; its
  // directory is the work directory.
  std::optional<host::NameRecord> list_output_file;
};

struct WorkFile {
  FileRecord file;
  bool created = false;  // only created files are deleted by the exit sequence
};

class WorkFiles {
 public:
  WorkFiles(FileServices& files, WorkFileSettings& settings);
  WorkFiles(const WorkFiles&) = delete;
  WorkFiles& operator=(const WorkFiles&) = delete;

  WorkFile& file(WorkFileKind kind) { return files_[static_cast<size_t>(kind)]; }
  std::array<WorkFile, kWorkFileCount>& all() { return files_; }
  // The name the work file gets when it is created now, with the settings as
  // they are: the work drive and directory; the list file's name of -f.
  host::NameRecord name_of(WorkFileKind kind) const;
  // Creates (or empties) the work file with owner-only permissions and sets
  // its created mark; it becomes the current destination.
  FileRecord& create(WorkFileKind kind);

 private:
  FileServices& services_;
  WorkFileSettings& settings_;
  std::array<WorkFile, kWorkFileCount> files_;
};

}  // namespace zop::services
