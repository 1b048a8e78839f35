#include "catalogue/disk_scan.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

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
// All files of a directory: "*.*".
constexpr char kAllFiles[host::kFcbLength] = {'*', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', '*', ' ', ' '};

// "N files", "1 directory".
std::string counted(uint64_t count, std::string_view one, std::string_view more) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : more);
}

// "N files and M directories", leaving out a count of 0 (nothing when both are).
std::string files_and_directories(uint64_t files, uint64_t directories) {
  std::string text = files > 0 ? counted(files, "file", "files") : "";
  if (directories > 0) {
    if (!text.empty()) text += " and ";
    text += counted(directories, "directory", "directories");
  }
  return text;
}

std::string_view reason_text(host::PassedOver::Reason reason) {
  using Reason = host::PassedOver::Reason;
  switch (reason) {
    case Reason::kNoDosName:
    case Reason::kClash:
      return kNoDosName;
    case Reason::kFifo:
      return kFifo;
    case Reason::kSocket:
      return kSocket;
    case Reason::kDevice:
      return kDevice;
    case Reason::kBrokenLink:
      return kBrokenLink;
  }
  return kNoDosName;
}

// The name part of a typed word: after its drive and its last separator.
std::string_view typed_name_part(std::string_view word) {
  if (word.size() >= 2 && word[1] == ':') word.remove_prefix(2);
  const size_t separator = word.find_last_of("\\/");
  return separator == std::string_view::npos ? word : word.substr(separator + 1);
}

// Whether a typed name part is an 8.3 name or pattern ("*" and "?" count as
// name characters); an empty one is "*.*".
bool fits_dos_form(std::string_view name_part) {
  if (name_part.empty()) return true;
  std::string letters(name_part);
  std::replace_if(
      letters.begin(), letters.end(), [](char c) { return c == '*' || c == '?'; }, 'A');
  return host::parse_dos_name(letters).has_value();
}

bool has_wildcard(const host::FcbName& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
}

// The host names of the entries a search found under their aliases, by the
// 11 characters of the alias.
std::map<std::string, std::string> aliases_of(const host::Search& search) {
  std::map<std::string, std::string> aliased;
  for (const host::Search::Aliased& entry : search.aliases()) {
    aliased[std::string(entry.alias.begin(), entry.alias.end())] = entry.host_name;
  }
  return aliased;
}

class Scan {
 public:
  Scan(const Context& context, Catalogue& catalogue, ScannedDirectories& directories)
      : context_(context), catalogue_(catalogue), directories_(directories) {}

  AddResult specification(const host::NameRecord& specification, bool exclusion,
                          std::string_view word);
  // The line that counts the names passed over, if there were any.
  void summary();

 private:
  // The files of the scan directory; `found_any` tells whether the pattern
  // found a file (one of the run's own included).
  AddResult scan_files(bool& found_any);
  AddResult scan_directory(bool recurse);
  AddResult scan_subdirectories();
  // The scan directory's directory of the specification's name, when the
  // name found no file: scanned as the directory named (true), or not there.
  bool scan_named_directory(bool recurse, AddResult& result);
  // A typed name without DOS form that found nothing: the host entry of that
  // name is reported as passed over, or the name as typed as not found.
  void report_typed_name(std::string_view word);
  // With -hd, the alias of the host entry a typed long name stands for.
  std::optional<host::FcbName> alias_of_typed_name(std::string_view typed);
  // `host_name`: the host name of a file found under its alias (-hd).
  AddResult add_file(const host::DirEntry& found, const std::string* host_name);
  // The stored path of the directory being scanned; nullopt when its files
  // cannot be stored (the reason has been worked out once per directory).
  const std::optional<std::string>& stored_directory();
  void report_passed_over(const host::Search& search, bool directories);
  void report(const host::PassedOver& passed);
  // With -hd: each host name found under its alias, once.
  void report_aliases(const host::Search& search, bool directories);
  void report_alias(const host::Search::Aliased& aliased);
  // True the first time a report of this kind names this host name in this
  // directory of the scan.
  bool first_report(std::string_view kind, std::string_view host_name);
  void refuse(std::string_view message, const host::DirEntry& found);

  const Context& context_;
  Catalogue& catalogue_;
  ScannedDirectories& directories_;
  bool parents_notice_given_ = false;
  // What was passed over in the whole scan: each name once (by drive, scan
  // path and host name), and the counts of the summary.
  std::set<std::string> reported_;
  uint64_t files_passed_ = 0;
  uint64_t directories_passed_ = 0;
  uint64_t files_inside_ = 0;
  uint64_t directories_inside_ = 0;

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
  // With -hd, the scan path with the host names of aliased directories, and
  // whether it holds one.
  std::string host_path_;
  bool host_path_aliased_ = false;
  host::NameRecord search_;
  std::optional<std::optional<std::string>> stored_;  // worked out on the first file
};

AddResult Scan::specification(const host::NameRecord& specification, bool exclusion,
                              std::string_view word) {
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
  host_path_ = path;
  host_path_aliased_ = false;
  search_ = specification;
  search_.path = &scan_path_;
  bool recurse = path.empty() ? settings.recurse_base_on_disk : settings.recurse_specified_on_disk;

  bool found_any = false;
  if (scan_files(found_any) == AddResult::kFull) return AddResult::kFull;
  if (!found_any) {
    AddResult result = AddResult::kRoom;
    if (scan_named_directory(recurse, result)) return result;
    if (std::optional<host::FcbName> alias = alias_of_typed_name(typed_name_part(word))) {
      // With -hd a typed long name is the file or directory of its alias.
      search_.set_directory_name(alias->data());
      if (scan_files(found_any) == AddResult::kFull) return AddResult::kFull;
      if (found_any) return AddResult::kRoom;
      if (scan_named_directory(recurse, result)) return result;
    }
    if (!recurse) {
      if (fits_dos_form(typed_name_part(word))) {
        context_.console.cant_find_file(specification);
      } else {
        report_typed_name(word);
      }
      context_.failure = true;
      return AddResult::kRoom;
    }
  }
  return recurse ? scan_subdirectories() : AddResult::kRoom;
}

AddResult Scan::scan_files(bool& found_any) {
  stored_.reset();
  std::unique_ptr<host::Search> files =
      context_.files.find_first(search_, context_.settings.search_attributes);
  if (!files) return AddResult::kRoom;
  report_passed_over(*files, false);
  report_aliases(*files, false);
  const std::map<std::string, std::string> aliased = aliases_of(*files);
  const std::optional<FullDirectory> here =
      full_directory(context_.host, specification_->drive, scan_path_.text());
  while (std::optional<host::DirEntry> found = files->next()) {
    found_any = true;
    if (kind_ == SpecificationKind::kInclusion && here &&
        own_files_->contains(*here, found->name)) {
      continue;  // the archive being written, or a work file of this run
    }
    const auto host_name = aliased.find(std::string(found->name, host::kFcbLength));
    if (add_file(*found, host_name == aliased.end() ? nullptr : &host_name->second) ==
        AddResult::kFull) {
      return AddResult::kFull;
    }
  }
  return AddResult::kRoom;
}

AddResult Scan::scan_directory(bool recurse) {
  bool found_any = false;
  if (scan_files(found_any) == AddResult::kFull) return AddResult::kFull;
  return recurse ? scan_subdirectories() : AddResult::kRoom;
}

bool Scan::scan_named_directory(bool recurse, AddResult& result) {
  const host::FcbName name = search_.directory_name();
  if (has_wildcard(name)) return false;
  const std::optional<host::DirEntry> found =
      context_.files.find(search_, kDirectorySearchAttributes);
  if (!found || (found->attribute & host::kAttrDirectory) == 0) return false;
  host::FcbName form;
  std::copy(found->name, found->name + host::kFcbLength, form.begin());
  if (!scan_path_.assign(std::string(scan_path_.text()) + host::dos_name_text(form) + "\\")) {
    return false;
  }
  host_path_ += host::dos_name_text(form) + "\\";
  search_.set_directory_name(kAllFiles);
  result = scan_directory(recurse);
  return true;
}

std::optional<host::FcbName> Scan::alias_of_typed_name(std::string_view typed) {
  if (!context_.settings.long_name_aliases || fits_dos_form(typed) ||
      typed.find_first_of("*?") != std::string_view::npos) {
    return std::nullopt;
  }
  host::NameRecord every = search_;
  every.set_directory_name(kEveryName);
  const std::string key = host::upper_ascii(typed);
  if (std::unique_ptr<host::Search> search =
          context_.files.find_first(every, kDirectorySearchAttributes)) {
    for (const host::Search::Aliased& aliased : search->aliases()) {
      if (host::upper_ascii(host::utf8_to_cp437(aliased.host_name)) != key) continue;
      if (aliased.directory) report_alias(aliased);  // a file's comes with its search
      return aliased.alias;
    }
  }
  return std::nullopt;
}

void Scan::report_typed_name(std::string_view word) {
  const std::string typed(typed_name_part(word));
  host::NameRecord near = search_;
  const host::FcbName cut = host::approximate_dos_form(typed);
  near.set_directory_name(cut.data());
  const std::string key = host::upper_ascii(typed);
  if (std::unique_ptr<host::Search> search =
          context_.files.find_first(near, kDirectorySearchAttributes)) {
    for (const host::PassedOver& passed : search->passed_over()) {
      if (host::upper_ascii(host::utf8_to_cp437(passed.host_name)) == key) {
        report(passed);
        return;
      }
    }
  }
  context_.console.start_line();
  context_.console.text(kCantFindFile);
  context_.console.outside_text(word);
  context_.console.line_end();
}

AddResult Scan::scan_subdirectories() {
  host::NameRecord directories = search_;
  directories.set_directory_name(kEveryName);
  std::unique_ptr<host::Search> entries =
      context_.files.find_first(directories, kDirectorySearchAttributes);
  if (!entries) return AddResult::kRoom;
  report_passed_over(*entries, true);
  report_aliases(*entries, true);
  const std::map<std::string, std::string> aliased = aliases_of(*entries);
  const std::string parent(scan_path_.text());
  const std::string host_parent = host_path_;
  const bool parent_aliased = host_path_aliased_;
  while (std::optional<host::DirEntry> entry = entries->next()) {
    if ((entry->attribute & host::kAttrDirectory) == 0 || entry->name[0] == '.') continue;
    host::FcbName form;
    std::copy(entry->name, entry->name + host::kFcbLength, form.begin());
    std::string below = parent + host::dos_name_text(form) + "\\";
    if (below.size() > format::kMaxPathSize) {
      context_.console.start_line();
      context_.console.text(kDirectoryTooDeep);
      context_.console.outside_text(below);
      context_.console.line_end();
      context_.failure = true;
      ++directories_passed_;
      continue;
    }
    scan_path_.assign(below);
    const auto host_name = aliased.find(std::string(entry->name, host::kFcbLength));
    host_path_aliased_ = parent_aliased || host_name != aliased.end();
    host_path_ = host_parent +
                 (host_name != aliased.end() ? host_name->second : host::dos_name_text(form)) +
                 "\\";
    AddResult result = scan_directory(true);
    scan_path_.assign(parent);
    host_path_ = host_parent;
    host_path_aliased_ = parent_aliased;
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
    context_.console.start_line();
    context_.console.text(kLeftOutParents);
    context_.console.line_end();
  }
  stored_.emplace(stored.valid ? std::optional<std::string>(stored.path) : std::nullopt);
  return *stored_;
}

AddResult Scan::add_file(const host::DirEntry& found, const std::string* host_name) {
  const std::optional<std::string>& stored = stored_directory();
  if (!stored) {
    refuse(kPathNotStorable, found);
    return AddResult::kRoom;
  }
  format::EntryName name;
  std::copy(found.name, found.name + host::kFcbLength, name.begin());
  if (kind_ == SpecificationKind::kInclusion && (host_name || host_path_aliased_)) {
    host::FcbName form;
    std::copy(found.name, found.name + host::kFcbLength, form.begin());
    catalogue_.note_host_name(specification_->drive, *stored, name,
                              host_path_ + (host_name ? *host_name : host::dos_name_text(form)));
  }
  return catalogue_.add_line(specification_->drive, *stored, name, kind_);
}

void Scan::refuse(std::string_view message, const host::DirEntry& found) {
  host::NameRecord file = search_;
  file.set_directory_name(found.name);
  context_.console.start_line();
  context_.console.message_and_file_name(message, file);
  context_.failure = true;
  ++files_passed_;
}

void Scan::report_passed_over(const host::Search& search, bool directories) {
  for (const host::PassedOver& passed : search.passed_over()) {
    if (passed.directory == directories) report(passed);
  }
}

void Scan::report(const host::PassedOver& passed) {
  if (kind_ == SpecificationKind::kExclusion) return;  // it was not to be added anyway
  if (!first_report("", passed.host_name)) return;
  services::Console& console = context_.console;
  console.start_line();
  if (passed.reason == host::PassedOver::Reason::kClash) {
    console.text(kSameDosName);
    console.host_text(passed.taken_by);
    console.text(kSameDosNameEnd);
  } else {
    console.text(reason_text(passed.reason));
  }
  console.outside_text(scan_path_.text());
  console.host_text(passed.host_name);
  if (passed.directory) console.character('\\');
  console.line_end();
  context_.failure = true;
  if (passed.directory) {
    ++directories_passed_;
    files_inside_ += passed.files_inside;
    directories_inside_ += passed.directories_inside;
  } else {
    ++files_passed_;
  }
}

bool Scan::first_report(std::string_view kind, std::string_view host_name) {
  std::string key(kind);
  key += static_cast<char>(specification_->drive);
  key += scan_path_.text();
  key += '\0';
  key += host_name;
  return reported_.insert(std::move(key)).second;
}

void Scan::report_aliases(const host::Search& search, bool directories) {
  for (const host::Search::Aliased& aliased : search.aliases()) {
    if (aliased.directory == directories) report_alias(aliased);
  }
}

void Scan::report_alias(const host::Search::Aliased& aliased) {
  if (kind_ == SpecificationKind::kExclusion) return;
  if (!first_report("alias", aliased.host_name)) return;
  services::Console& console = context_.console;
  console.start_line();
  console.text("  ");
  console.outside_text(scan_path_.text());
  console.host_text(aliased.host_name);
  if (aliased.directory) console.character('\\');
  console.text(kAliasedAs);
  console.outside_text(host::dos_name_text(aliased.alias));
  if (aliased.directory) console.character('\\');
  console.line_end();
}

void Scan::summary() {
  if (files_passed_ == 0 && directories_passed_ == 0) return;
  services::Console& console = context_.console;
  console.start_line();
  console.text(kPassedOverSummary);
  console.text(files_and_directories(files_passed_, directories_passed_));
  const std::string inside = files_and_directories(files_inside_, directories_inside_);
  if (!inside.empty()) console.text(" holding " + inside);
  console.line_end();
}

}  // namespace

namespace {

// A directory path as the host walks it: "." steps and empty steps dropped,
// a ".." step taking back the step before it (".\X\", "X\" and "X\..\X\"
// are "X\"); ".." steps with none before them stay.
std::string walked_path(std::string_view path) {
  const bool from_root = !path.empty() && path.front() == '\\';
  std::vector<std::string_view> steps;
  while (!path.empty()) {
    const size_t end = std::min(path.find('\\'), path.size());
    const std::string_view step = path.substr(0, end);
    path.remove_prefix(std::min(end + 1, path.size()));
    if (step.empty() || step == ".") continue;
    if (step == ".." && !steps.empty() && steps.back() != "..") {
      steps.pop_back();
    } else {
      steps.push_back(step);
    }
  }
  std::string walked = from_root ? "\\" : "";
  for (std::string_view step : steps) {
    walked += step;
    walked += '\\';
  }
  return walked;
}

}  // namespace

bool ScannedDirectories::note(uint8_t drive, const std::string& stored_path,
                              const std::string& disk_path) {
  const std::string walked = walked_path(disk_path);
  auto [place, fresh] = directories_.try_emplace({drive, stored_path}, walked);
  return fresh || place->second == walked;
}

// The result views either the map's string or the caller's own argument, so it must not outlive
// either of them. A path never noted comes back unchanged.
std::string_view ScannedDirectories::disk_path(uint8_t drive, std::string_view stored_path) const {
  auto found = directories_.find(std::make_pair(drive, std::string(stored_path)));
  return found == directories_.end() ? stored_path : std::string_view(found->second);
}

void scan_disk(const Context& context, Catalogue& catalogue, ScannedDirectories& directories) {
  Scan scan(context, catalogue, directories);
  while (context.names.next()) {
    if (scan.specification(context.names.name(), context.names.exclusion(), context.names.word()) ==
        AddResult::kFull) {
      scan.summary();
      context.console.text(kTooManyFiles);
      context.failure = true;  // the files after the last one listed are left out
      return;
    }
  }
  scan.summary();
}

}  // namespace zop::catalogue
