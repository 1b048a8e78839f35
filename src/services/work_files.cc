#include "services/work_files.h"

namespace zop::services {

WorkFiles::WorkFiles(FileServices& files, WorkFileSettings& settings)
    : services_(files), settings_(settings) {
  for (size_t i = 0; i < kWorkFileCount; ++i) {
    files_[i].file.name.set_name(kWorkFileNames[i]);
    files_[i].file.name.path = &settings.work_directory;
  }
}

host::NameRecord WorkFiles::name_of(WorkFileKind kind) const {
  host::NameRecord name;
  name.set_name(kWorkFileNames[static_cast<size_t>(kind)]);
  name.drive = settings_.work_drive;
  if (kind == WorkFileKind::kListOutput && settings_.list_output_file) {
    name.drive = settings_.list_output_file->drive;
    name.name = settings_.list_output_file->name;
    name.extension = settings_.list_output_file->extension;
  }
  name.path = &settings_.work_directory;
  return name;
}

FileRecord& WorkFiles::create(WorkFileKind kind) {
  WorkFile& work = file(kind);
  work.file.name = name_of(kind);
  // The list file that -f keeps is the user's; every other work file is
  // the run's alone, never shared with another run in the same directory.
  // The list of names stays small beside the encoder's files and is read
  // back at once: it is kept in memory.
  host::CreateMode mode = host::CreateMode::kRunFile;
  if (kind == WorkFileKind::kListOutput) {
    mode = settings_.list_output_file ? host::CreateMode::kWorkFile
                                      : host::CreateMode::kRunFileInMemory;
  }
  if (services_.create(work.file, host::kAttrArchive, mode)) {
    work.created = true;
  }
  return work.file;
}

}  // namespace zop::services
