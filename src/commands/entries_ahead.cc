/*
 * Compresses listed files on worker threads while the caller walks the list, and keeps each result
 * until its line comes up. The constructor parses the list and calls top_up, which reads files on
 * the caller's thread and submits one job per usable file. Each job runs encode on its own entry.
 * The caller then calls take with rising indexes, which waits for that line's job, hands the entry
 * over and tops up again. On an entry, play_trials comes before play_final. Workers share only the
 * spare tables, under tables_mutex_; jobs_ and the counters belong to the calling thread.
 */
#include "commands/entries_ahead.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "catalogue/memory_sources.h"
#include "catalogue/selection_list.h"
#include "codec/memory_io.h"

namespace zop::commands {

EncodedEntry::EncodedEntry(const encoder::EngineSettings& settings,
                           services::FileServices::ReadAhead copy, EntryWindow window,
                           std::span<const uint8_t> dictionary, unsigned threads)
    : file_(std::move(copy.bytes)),
      stamp_(copy.stamp),
      held_(std::move(copy.file)),
      window_(window),
      dictionary_(dictionary.begin(), dictionary.end()) {
  driver_.emplace(settings, store_, recorder_, threads);
}

std::span<const uint8_t> EncodedEntry::taken() const {
  // subspan checks nothing, so skip + take must not exceed the file's size. A skip of 128 and a
  // take of 1000 need at least 1128 bytes.
  return std::span<const uint8_t>(file_).subspan(static_cast<size_t>(window_.skip),
                                                 static_cast<size_t>(window_.take));
}

void EncodedEntry::encode(encoder::PassTables& tables) {
  driver_->use_tables(tables);
  codec::MemorySource source(taken());
  const encoder::PassInput input{source, window_.take, dictionary_};
  trials_ok_ = driver_->run_trials(input);
  // Splits the record in two: with 3 trial texts, events 0 to 2 go to play_trials and those from 3
  // on to play_final. After failed trials nothing follows the split, so play_final would write
  // nothing and return 0.
  trial_events_ = recorder_.events.size();
  if (trials_ok_) {
    final_length_ = driver_->run_final(input, recorder_);
    kept_ = driver_->choose(final_length_);
    if (kept_ == encoder::Kept::kTrial) {
      trial_file_ = driver_->trial_file();
      trial_length_ = driver_->trial_length();
      // The passes at once keep their trial streams in memory of their own.
      codec::VectorSink trial;
      // Must happen before driver_.reset(), which ends the driver that hands out the trial stream.
      driver_->copy_trial(trial);
      codec::ByteSink& file = store_.create(trial_file_);
      file.write(trial.bytes.data(), trial.bytes.size());
      store_.close(trial_file_);
    }
  }
  driver_.reset();
  // Only the kept trial stream is read again.
  for (const encoder::PassFile trial :
       {encoder::PassFile::kFirstTrial, encoder::PassFile::kSecondTrial}) {
    if (kept_ == encoder::Kept::kTrial && trial == trial_file_) continue;
    store_.create(trial);
    store_.close(trial);
  }
  // The token file is not read again; the file's bytes are, by a stored copy.
  store_.create(encoder::PassFile::kTokens);
  store_.close(encoder::PassFile::kTokens);
}

bool EncodedEntry::play_trials(encoder::ProgressOutput& progress,
                               services::EntryChecksum& checksum) const {
  const std::span<const uint8_t> bytes = taken();
  checksum.update(bytes.data(), bytes.size());
  for (size_t i = 0; i < trial_events_; ++i) progress.print(recorder_.events[i].text);
  return trials_ok_;
}

uint64_t EncodedEntry::play_final(encoder::ProgressOutput& progress, codec::ByteSink& out) const {
  for (size_t i = trial_events_; i < recorder_.events.size(); ++i) {
    const Event& event = recorder_.events[i];
    if (event.text.empty()) {
      // Recorder::print drops empty texts, so an empty text can only mean a piece of the stream.
      // Pieces are kept as offsets because the byte vector may move as it grows: writes of 10 and
      // 5 bytes get offsets 0 and 10.
      out.write(recorder_.bytes.data() + event.offset, event.length);
    } else {
      progress.print(event.text);
    }
  }
  return final_length_;
}

namespace {

bool same_line(const catalogue::ListedFile& a, const catalogue::ListedFile& b) {
  return a.drive == b.drive && a.path == b.path && a.name == b.name;
}

}  // namespace

std::vector<EntriesAhead::Line> EntriesAhead::read_lines(const std::string& list) {
  std::vector<Line> lines;
  catalogue::MemoryListFileSource source(list);
  catalogue::ListFileReader reader(source);
  while (reader.next_line()) {
    // An old entry that the carry-over pass kept is not added again.
    const bool kept = reader.mark(2) == catalogue::kMarkOn && reader.mark(4) == catalogue::kMarkOn;
    // Unwanted lines are stored too, so that a position in the vector equals the index the caller
    // passes to take.
    lines.push_back({catalogue::parse_list_line(reader.line()), !kept});
  }
  return lines;
}

size_t EntriesAhead::count_wanted(const std::vector<Line>& lines) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [](const Line& line) { return line.wanted; }));
}

// No more threads are started than there are files to add: a thread that
// never gets a file costs its start and its end all the same.
EntriesAhead::EntriesAhead(Plan plan, const std::string& list, size_t workers)
    : plan_(std::move(plan)),
      lines_(read_lines(list)),
      wanted_(count_wanted(lines_)),
      waiting_limit_(2 * workers),
      threads_per_entry_(
          static_cast<unsigned>(std::max<size_t>(1, workers / std::max<size_t>(1, wanted_)))),
      bytes_limit_(workers * kLongestAhead),
      executor_(std::min(workers, wanted_)) {
  // With 8 workers and 3 wanted lines, the executor is asked for 3 threads, each entry may use 8 /
  // 3 = 2, and up to 16 jobs may wait.
  top_up(0);
}

EntriesAhead::~EntriesAhead() = default;

void EntriesAhead::top_up(size_t from) {
  // next_ never moves back, and lines the caller has already passed are not read.
  next_ = std::max(next_, from);
  // The limits are tested before a file is read, so the last one accepted may carry bytes_ahead_
  // past bytes_limit_.
  while (next_ < lines_.size() && jobs_.size() < waiting_limit_ && bytes_ahead_ < bytes_limit_) {
    const size_t index = next_++;
    if (!lines_[index].wanted) continue;
    std::optional<services::FileServices::ReadAhead> copy =
        plan_.read(lines_[index].file, jobs_.size() < kHeldOpen);
    // A line skipped here or below gets no job, so take returns null for it.
    if (!copy) continue;
    const EntryWindow window = plan_.window_of(copy->bytes.size());
    if (!encoder::PassDriver::encodes(plan_.settings, window.take)) continue;
    Job job;
    job.entry = std::make_unique<EncodedEntry>(plan_.settings, std::move(*copy), window,
                                               plan_.dictionary, threads_per_entry_);
    // The job is moved into the map below, but the entry stays where it is on the heap, so the
    // worker's pointer holds until the job is erased.
    EncodedEntry* entry = job.entry.get();
    job.bytes = window.take;
    bytes_ahead_ += job.bytes;
    job.start = window.take <= kShortAhead ? services::Executor::Start::kWhenDue
                                           : services::Executor::Start::kNow;
    job.done = executor_.submit(
        [this, entry] {
          std::unique_ptr<encoder::PassTables> tables = take_tables();
          entry->encode(*tables);
          // Not reached when encode throws: the tables are then destroyed instead of being reused.
          give_back(std::move(tables));
        },
        job.start);
    jobs_.emplace(index, std::move(job));
  }
}

std::unique_ptr<encoder::PassTables> EntriesAhead::take_tables() {
  {
    std::lock_guard<std::mutex> lock(tables_mutex_);
    if (!spare_tables_.empty()) {
      std::unique_ptr<encoder::PassTables> tables = std::move(spare_tables_.back());
      spare_tables_.pop_back();
      return tables;
    }
  }
  // Built outside the lock, so other workers need not wait for the allocation.
  return std::make_unique<encoder::PassTables>();
}

void EntriesAhead::give_back(std::unique_ptr<encoder::PassTables> tables) {
  std::lock_guard<std::mutex> lock(tables_mutex_);
  spare_tables_.push_back(std::move(tables));
}

void EntriesAhead::wait_for(const Job& job) {
  if (job.done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
  // Behind: every worker to the files waiting.
  executor_.hurry(job.start);
  job.done.wait();
}

std::unique_ptr<EncodedEntry> EntriesAhead::take(size_t index, const catalogue::ListedFile& line) {
  // Jobs of lines passed by are of no more use.
  while (!jobs_.empty() && jobs_.begin()->first < index) {
    // The worker still uses the entry through a plain pointer, so the job must end before it is
    // erased.
    wait_for(jobs_.begin()->second);
    bytes_ahead_ -= jobs_.begin()->second.bytes;
    jobs_.erase(jobs_.begin());
  }
  std::unique_ptr<EncodedEntry> entry;
  const auto found = jobs_.find(index);
  if (found != jobs_.end()) {
    try {
      wait_for(found->second);
      // Rethrows what the worker threw; entry then stays null, while the bytes and the job are
      // still released below.
      found->second.done.get();
      entry = std::move(found->second.entry);
    } catch (...) {
      // A worker that failed (out of memory) leaves the file to its turn.
    }
    bytes_ahead_ -= found->second.bytes;
    jobs_.erase(found);
  }
  // Runs after the erase, so the freed slot and bytes can be used at once.
  top_up(index + 1);
  // The record counts only if the caller's line is the one parsed at this index; otherwise the
  // entry is dropped.
  if (index >= lines_.size() || !same_line(lines_[index].file, line)) return nullptr;
  return entry;
}

}  // namespace zop::commands
