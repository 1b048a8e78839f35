/*
 * Joins the parts of one run: the services are built over its host, settings and failure flag, and
 * requests for the next name go to the option parser's iterator.
 */
#include "startup/run.h"

#include "startup/option_parser.h"

namespace zop::startup {

Run::Run(host::Host& host_of_run)
    : host(host_of_run),
      console(host_of_run, settings, failure),
      files(host_of_run, console, settings, checksum, failure),
      work_files(files, settings) {
  // These records hold pointers into this very object, so it must stay where it was built.
  files.archive_source.name.path = &archive_path;
  files.archive_destination.name.path = &archive_path;
  current_file.path = &current_file_path;
  list_input.name.path = &settings.work_directory;
  dictionary.name.path = &dictionary_path;
}

bool Run::next() { return next_name(*this, current_file); }

commands::CommandRun Run::command_run() {
  return {host,    settings, failure,    console,    checksum,
          garbler, files,    work_files, dictionary, *this};
}

}  // namespace zop::startup
