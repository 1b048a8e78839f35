// The run: everything one command's run owns, created by run_zop and passed
// by reference to the command handler. There is no other program state.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/name_record.h"
#include "services/checksum.h"
#include "services/console.h"
#include "services/file_record.h"
#include "services/file_services.h"
#include "services/garbling.h"
#include "services/work_memory.h"
#include "startup/command_text.h"
#include "startup/name_parser.h"
#include "startup/settings.h"

namespace zop::startup {

// The files a run may create in the work directory (-hw) on the work drive (-b).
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

struct WorkFile {
  services::FileRecord file;
  bool created = false;  // only created files are deleted by the exit sequence
};

// The state of the next-name iterator and the option parser.
struct NameSource {
  int default_counter = 1;         // "*.*" is produced when a request finds it at 0
  bool exclusion_pending = false;  // set by -x for the name that follows
  bool option_recognition = true;  // switched off for good by "--"
  bool list_active = false;        // a -u list file supplies the names
  NameParse last_parse;            // path and drive changes of the last name
};

struct Run {
  explicit Run(host::Host& host);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  host::Host& host;
  Settings settings;
  // Set whenever something failed or was skipped through an error while the
  // command still ran to its end: exit status 1.
  bool failure = false;
  services::Console console;
  services::EntryChecksum checksum;
  services::Garbler garbler;
  services::FileServices files;  // also holds the archive source and destination
  services::WorkMemory memory;

  CommandText text;  // the arguments and the appended value of ZOP_SW
  NameSource names;
  char command = 0;               // the command letter, upper case
  host::PathBuffer archive_path;  // shared by the archive source and destination
  // The current-file search record: the file specification being worked on.
  host::NameRecord current_file;
  host::PathBuffer current_file_path;
  services::FileRecord list_input;  // -u
  services::FileRecord dictionary;  // -hu, open from the option on
  host::PathBuffer dictionary_path;
  std::array<WorkFile, kWorkFileCount> work_files;
  // The default drive's current directory at start ("\" form).
  std::optional<std::string> startup_directory;

  // Entry start: resets the checksum (unless suppressed), the garbling
  // position, and the page of the paged console write (with the checksum).
  void start_entry(bool checksum_and_page = true);

  WorkFile& work_file(WorkFileKind kind) { return work_files[static_cast<size_t>(kind)]; }
  // Creates (or empties) the work file with owner-only permissions on the
  // work drive in the work directory and sets its created mark; it becomes
  // the current destination.
  services::FileRecord& create_work_file(WorkFileKind kind);
};

}  // namespace zop::startup
