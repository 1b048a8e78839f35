#include "startup/run.h"

namespace zop::startup {

Run::Run(host::Host& host_of_run)
    : host(host_of_run),
      console(host_of_run, settings, failure),
      files(host_of_run, console, settings, checksum, failure) {
  files.archive_source.name.path = &archive_path;
  files.archive_destination.name.path = &archive_path;
  current_file.path = &current_file_path;
  list_input.name.path = &settings.work_directory;
  dictionary.name.path = &dictionary_path;
  for (size_t i = 0; i < kWorkFileCount; ++i) {
    work_files[i].file.name.set_name(kWorkFileNames[i]);
    work_files[i].file.name.path = &settings.work_directory;
  }
}

void Run::start_entry(bool checksum_and_page) {
  if (checksum_and_page) {
    checksum.start();
    console.start_page();
  }
  garbler.restart();
}

services::FileRecord& Run::create_work_file(WorkFileKind kind) {
  WorkFile& work = work_file(kind);
  host::NameRecord& name = work.file.name;
  name.set_name(kWorkFileNames[static_cast<size_t>(kind)]);
  name.drive = settings.work_drive;
  if (kind == WorkFileKind::kListOutput && settings.list_output_file) {
    name.drive = settings.list_output_file->drive;
    name.name = settings.list_output_file->name;
    name.extension = settings.list_output_file->extension;
  }
  name.path = &settings.work_directory;
  // The list file that -f keeps is the user's; every other work file is
  // the run's alone, never shared with another run in the same directory.
  const bool kept = kind == WorkFileKind::kListOutput && settings.list_output_file;
  const host::CreateMode mode = kept ? host::CreateMode::kWorkFile : host::CreateMode::kRunFile;
  if (files.create(work.file, host::kAttrArchive, mode)) {
    work.created = true;
  }
  return work.file;
}

}  // namespace zop::startup
