#include "catalogue/disk_scan.h"

#include <memory>
#include <optional>
#include <set>

#include "catalogue/catalogue.h"
#include "catalogue/own_files.h"
#include "catalogue/stored_path.h"
#include "host/directory_guard.h"
#include "host/dos_names.h"

namespace zop::catalogue {

namespace {

// The directory search of a recursive scan: read-only, hidden, system,
// directory and archive entries, every name.
constexpr uint8_t kDirectorySearchAttributes = 0x37;
constexpr char kEveryName[host::kFcbLength] = {'?', '?', '?', '?', '?', '?',
                                               '?', '?', '?', '?', '?'};

class Scan {
 public:
  Scan(const Context& context, Catalogue& catalogue, ScannedDirectories& directories)
      : context_(context), catalogue_(catalogue), directories_(directories) {}

  AddResult specification(const host::NameRecord& specification, bool exclusion);

 private:
  AddResult scan_directory(bool recurse);
  AddResult add_file(const host::DirEntry& found);
  // The stored path of the directory being scanned; nullopt when its files
  // cannot be stored (the reason has been worked out once per directory).
  const std::optional<std::string>& stored_directory();
  void report_passed_over(const host::Search& search);
  void refuse(std::string_view message, const host::DirEntry& found);

  const Context& context_;
  Catalogue& catalogue_;
  ScannedDirectories& directories_;
  bool parents_notice_given_ = false;

  // Per specification.
  const host::NameRecord* specification_ = nullptr;
  SpecificationKind kind_ = SpecificationKind::kInclusion;
  // Full-path mode, relative specification: the drive's directory in front
  // of the paths; unknown when it has no DOS form of at most 64 bytes.
  bool complete_from_root_ = false;
  std::optional<std::string> root_completion_;
  std::optional<OwnFiles> own_files_;
  // Per directory.
  host::PathBuffer scan_path_;
  host::NameRecord search_;
  std::optional<std::optional<std::string>> stored_;  // worked out on the first file
  std::set<std::string> reported_;
};

AddResult Scan::specification(const host::NameRecord& specification, bool exclusion) {
  const CatalogueSettings& settings = context_.settings;
  specification_ = &specification;
  kind_ = exclusion ? SpecificationKind::kExclusion : SpecificationKind::kInclusion;
  own_files_.emplace(context_);
  // The drive's current directory comes back when the specification's scan ends.
  host::DirectoryGuard keeper(context_.host, specification.drive);
  std::string_view path = specification.path_text();
  complete_from_root_ = settings.full_drive_info && (path.empty() || path.front() != '\\');
  root_completion_.reset();
  if (complete_from_root_) {
    root_completion_ = context_.host.current_directory(specification.drive, format::kMaxPathSize);
  }
  scan_path_.assign(path);
  search_ = specification;
  search_.path = &scan_path_;
  bool recurse = path.empty() ? settings.recurse_base_on_disk : settings.recurse_specified_on_disk;
  return scan_directory(recurse);
}

AddResult Scan::scan_directory(bool recurse) {
  stored_.reset();
  reported_.clear();
  bool found_any = false;
  if (std::unique_ptr<host::Search> files =
          context_.files.find_first(search_, context_.settings.search_attributes)) {
    report_passed_over(*files);
    const std::optional<FullDirectory> here =
        full_directory(context_.host, specification_->drive, scan_path_.text());
    while (std::optional<host::DirEntry> found = files->next()) {
      found_any = true;
      if (kind_ == SpecificationKind::kInclusion && here &&
          own_files_->contains(*here, found->name)) {
        continue;  // the archive being written, or a work file of this run
      }
      if (add_file(*found) == AddResult::kFull) return AddResult::kFull;
    }
  }
  if (!recurse) {
    if (!found_any) {
      context_.console.cant_find_file(*specification_);
      context_.failure = true;
    }
    return AddResult::kRoom;
  }

  host::NameRecord directories = search_;
  directories.set_directory_name(kEveryName);
  std::unique_ptr<host::Search> entries =
      context_.files.find_first(directories, kDirectorySearchAttributes);
  if (!entries) return AddResult::kRoom;
  report_passed_over(*entries);
  const std::string parent(scan_path_.text());
  while (std::optional<host::DirEntry> entry = entries->next()) {
    if ((entry->attribute & host::kAttrDirectory) == 0 || entry->name[0] == '.') continue;
    host::FcbName form;
    std::copy(entry->name, entry->name + host::kFcbLength, form.begin());
    std::string below = parent + host::dos_name_text(form) + "\\";
    if (below.size() > format::kMaxPathSize) {
      context_.console.text(kDirectoryTooDeep);
      context_.console.outside_text(below);
      context_.console.line_end();
      context_.failure = true;
      continue;
    }
    scan_path_.assign(below);
    AddResult result = scan_directory(true);
    scan_path_.assign(parent);
    stored_.reset();
    if (result == AddResult::kFull) return AddResult::kFull;
  }
  return AddResult::kRoom;
}

const std::optional<std::string>& Scan::stored_directory() {
  if (stored_) return *stored_;
  std::string scanned(scan_path_.text());
  StoredPath stored;
  if (complete_from_root_ && !root_completion_) {
    stored.valid = false;
  } else {
    stored = stored_path_of(complete_from_root_ ? *root_completion_ + scanned : scanned);
  }
  if (stored.valid && !directories_.note(specification_->drive, stored.path, scanned)) {
    stored.valid = false;  // another directory is stored under the same path
  }
  if (stored.valid && stored.left_out_parents && !parents_notice_given_) {
    parents_notice_given_ = true;
    context_.console.text(kLeftOutParents);
    context_.console.line_end();
  }
  stored_.emplace(stored.valid ? std::optional<std::string>(stored.path) : std::nullopt);
  return *stored_;
}

AddResult Scan::add_file(const host::DirEntry& found) {
  const std::optional<std::string>& stored = stored_directory();
  if (!stored) {
    refuse(kPathNotStorable, found);
    return AddResult::kRoom;
  }
  format::EntryName name;
  std::copy(found.name, found.name + host::kFcbLength, name.begin());
  return catalogue_.add_line(specification_->drive, *stored, name, kind_);
}

void Scan::refuse(std::string_view message, const host::DirEntry& found) {
  host::NameRecord file = search_;
  file.set_directory_name(found.name);
  context_.console.message_and_file_name(message, file);
  context_.failure = true;
}

void Scan::report_passed_over(const host::Search& search) {
  for (const std::string& host_name : search.passed_over()) {
    if (!reported_.insert(host_name).second) continue;
    context_.console.text(kNoDosName);
    context_.console.outside_text(std::string(scan_path_.text()) + host::utf8_to_cp437(host_name));
    context_.console.line_end();
  }
}

}  // namespace

bool ScannedDirectories::note(uint8_t drive, const std::string& stored_path,
                              const std::string& disk_path) {
  auto [place, fresh] = directories_.try_emplace({drive, stored_path}, disk_path);
  return fresh || place->second == disk_path;
}

std::string_view ScannedDirectories::disk_path(uint8_t drive, std::string_view stored_path) const {
  auto found = directories_.find(std::make_pair(drive, std::string(stored_path)));
  return found == directories_.end() ? stored_path : std::string_view(found->second);
}

void scan_disk(const Context& context, Catalogue& catalogue, ScannedDirectories& directories) {
  Scan scan(context, catalogue, directories);
  while (context.names.next()) {
    if (scan.specification(context.names.name(), context.names.exclusion()) == AddResult::kFull) {
      context.console.text(kTooManyFiles);
      context.failure = true;  // the files after the last one listed are left out
      return;
    }
  }
}

}  // namespace zop::catalogue
