#include "commands/source_deletions.h"

#include <algorithm>
#include <utility>

#include "commands/add_entry.h"
#include "commands/command_run.h"

namespace zop::commands {

SourceDeletions::SourceDeletions(CommandRun& run, EntryAdder& adder, Delete remove, bool grouped,
                                 size_t compressing)
    : run_(run),
      adder_(adder),
      remove_(std::move(remove)),
      grouped_(grouped),
      group_files_(std::clamp(kGroupFiles * compressing, kGroupFiles, kMostGroupFiles)) {}

SourceDeletions::~SourceDeletions() {
  if (open_) run_.console.stop_holding();
}

void SourceDeletions::before_file(uint64_t size) {
  if (size >= kLongestGrouped) {
    settle();
    return;
  }
  if (!grouped_ || open_ || !adder_.archive_open()) return;
  open_ = true;
  group_start_ = run_.files.archive_destination.size;
  adder_.defer_sync(true);
  run_.console.hold([this] { settle(); });
}

void SourceDeletions::after_file(const catalogue::ListedFile* deleted) {
  if (!open_) {
    if (deleted != nullptr) remove_(*deleted);
    return;
  }
  services::FileServices& files = run_.files;
  Done done;
  if (deleted != nullptr) done.deleted = *deleted;
  done.printed_end = run_.console.held_size();
  done.archive_end = files.archive_destination.size;
  done.stamp = files.archive_stamp_given().value_or(host::DosStamp{});
  done_.push_back(std::move(done));
  // An archive closed after the entry (only a close could date it) ends the
  // group: it was flushed before that close.
  if (done_.size() >= group_files_ || done_.back().archive_end - group_start_ >= kGroupBytes ||
      !adder_.archive_open()) {
    settle();
  }
}

void SourceDeletions::settle() {
  if (!open_) return;
  open_ = false;
  services::Console& console = run_.console;
  console.stop_holding();
  adder_.defer_sync(false);
  std::vector<Done> done = std::move(done_);
  done_.clear();
  // Every entry written so far reaches the disk, also one of the file under
  // way, which may be deleted as soon as it is done.
  adder_.flush_entries();
  size_t index = 0;
  try {
    for (; index < done.size(); ++index) {
      console.release_held(done[index].printed_end);
      if (done[index].deleted) remove_(*done[index].deleted);
    }
  } catch (...) {
    // The run ends at this file's deletion, with the archive as it was then.
    console.drop_held();
    run_.files.cut_archive_back(done[index].archive_end, done[index].stamp);
    throw;
  }
  console.release_held(console.held_size());
  console.drop_held();
}

}  // namespace zop::commands
