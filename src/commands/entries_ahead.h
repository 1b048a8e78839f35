// Entries compressed ahead of their turn, on worker threads, while the add
// pass works through the list in order. A worker gets a file's bytes, read
// beforehand without any message, and runs every pass over them in memory,
// recording what the passes print and write. At the file's turn the add
// pass plays that record back exactly where it would have run the passes
// (the progress texts, then the final stream piece by piece into the
// archive), so the archive and the console output are those of a run that
// compresses one file at a time. Whatever makes a file's turn unusual (it
// could not be read ahead, it changed since, a break is pending, a worker
// failed) leaves it to the passes at its turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/list_file_reader.h"
#include "codec/byte_io.h"
#include "encoder/engine_settings.h"
#include "encoder/pass_driver.h"
#include "encoder/pass_store.h"
#include "encoder/pass_tables.h"
#include "encoder/progress.h"
#include "host/host.h"
#include "services/checksum.h"
#include "services/executor.h"
#include "services/file_services.h"

namespace zop::commands {

// The longest file compressed ahead: a worker holds the file, the token file
// and the streams of one entry this long in memory.
inline constexpr uint64_t kLongestAhead = 1 << 20;
// A file this short is compressed by a worker that is awake, when one soon
// will be, rather than by one woken for it.
inline constexpr uint64_t kShortAhead = 1 << 10;
// Files read ahead stay open for their turn while fewer than this many are.
inline constexpr size_t kHeldOpen = 64;

// The part of a file that goes into its entry.
struct EntryWindow {
  uint64_t skip = 0;
  uint64_t take = 0;
  bool operator==(const EntryWindow&) const = default;
};

class EncodedEntry {
 public:
  // `threads`: the threads the passes of this entry may keep busy.
  EncodedEntry(const encoder::EngineSettings& settings, services::FileServices::ReadAhead copy,
               EntryWindow window, std::span<const uint8_t> dictionary, unsigned threads = 1);
  EncodedEntry(const EncodedEntry&) = delete;
  EncodedEntry& operator=(const EncodedEntry&) = delete;

  // On a worker: every pass, into memory, in the worker's `tables`.
  void encode(encoder::PassTables& tables);

  // At the file's turn: whether the record describes the file as it is now.
  bool describes(const host::ChangeStamp& stamp, EntryWindow window) const {
    return stamp == stamp_ && window == window_;
  }
  // The file as it was read, still open (null once taken, or when it was not
  // kept open), and its change stamp then.
  std::unique_ptr<host::File>& held_file() { return held_; }
  const host::ChangeStamp& stamp() const { return stamp_; }
  // What run_trials printed, then its result; the checksum takes the bytes
  // the tokenising pass read.
  bool play_trials(encoder::ProgressOutput& progress, services::EntryChecksum& checksum) const;
  // What run_final printed and wrote, in their order; its result.
  uint64_t play_final(encoder::ProgressOutput& progress, codec::ByteSink& out) const;
  // What the entry keeps, chosen by the worker from the final stream's
  // length (which is what the archive counts of it as it is written).
  encoder::Kept kept() const { return kept_; }
  // With kept() kTrial: the trial stream, where play_final left the store.
  encoder::PassStore& store() { return store_; }
  encoder::PassFile trial_file() const { return trial_file_; }
  uint64_t trial_length() const { return trial_length_; }

 private:
  // A progress text, or (text empty) a piece written into the final stream.
  struct Event {
    std::string text;
    size_t offset = 0;
    size_t length = 0;
  };
  class Recorder final : public encoder::ProgressOutput, public codec::ByteSink {
   public:
    void print(std::string_view text) override {
      if (!text.empty()) events.push_back({std::string(text)});
    }
    void write(const uint8_t* buffer, size_t count) override {
      events.push_back({std::string(), bytes.size(), count});
      bytes.insert(bytes.end(), buffer, buffer + count);
    }
    std::vector<Event> events;
    std::vector<uint8_t> bytes;  // the final stream
  };

  std::span<const uint8_t> taken() const;

  std::vector<uint8_t> file_;
  host::ChangeStamp stamp_;
  std::unique_ptr<host::File> held_;
  EntryWindow window_;
  std::vector<uint8_t> dictionary_;
  encoder::MemoryPassStore store_;
  Recorder recorder_;
  // Gone once the passes are done, with the work memory it holds.
  std::optional<encoder::PassDriver> driver_;
  encoder::Kept kept_ = encoder::Kept::kStored;
  encoder::PassFile trial_file_ = encoder::PassFile::kFirstTrial;
  uint64_t trial_length_ = 0;
  size_t trial_events_ = 0;
  bool trials_ok_ = false;
  uint64_t final_length_ = 0;
};

// The scheduler: reads the files of the lines ahead and hands them to the
// workers, at most two files and kLongestAhead bytes of files per worker
// waiting at a time.
class EntriesAhead {
 public:
  struct Plan {
    const encoder::EngineSettings& settings;
    std::span<const uint8_t> dictionary;
    // The window of a file of `size` bytes.
    std::function<EntryWindow(uint64_t size)> window_of;
    // Reads the file of a list line ahead, keeping it open when asked;
    // nullopt when it cannot be read.
    std::function<std::optional<services::FileServices::ReadAhead>(const catalogue::ListedFile&,
                                                                   bool keep_open)>
        read;
  };
  // `list` holds the list file's lines, as the add pass will read them.
  EntriesAhead(Plan plan, const std::string& list, size_t workers);
  ~EntriesAhead();

  // At the list line of `index` (counted from 0 in the list's order): its
  // entry compressed ahead, or null.
  std::unique_ptr<EncodedEntry> take(size_t index, const catalogue::ListedFile& line);
  // The worker threads.
  size_t workers() const { return executor_.workers(); }

 private:
  struct Line {
    catalogue::ListedFile file;
    bool wanted = false;  // the add pass will add it, unless a question says no
  };
  struct Job {
    std::unique_ptr<EncodedEntry> entry;
    std::future<void> done;
    uint64_t bytes = 0;  // the file's bytes taken
    services::Executor::Start start = services::Executor::Start::kNow;
  };
  static std::vector<Line> read_lines(const std::string& list);
  static size_t count_wanted(const std::vector<Line>& lines);
  void top_up(size_t from);
  // Waits for the job to be done.
  void wait_for(const Job& job);
  // The passes' tables of the workers, each taken by one job at a time and
  // kept for the next.
  std::unique_ptr<encoder::PassTables> take_tables();
  void give_back(std::unique_ptr<encoder::PassTables> tables);

  Plan plan_;
  std::vector<Line> lines_;
  size_t wanted_;  // the lines the add pass will add
  std::map<size_t, Job> jobs_;
  size_t next_ = 0;  // the first line not yet considered
  size_t waiting_limit_;
  // The workers shared out among the files to add: the passes of each file
  // may keep this many threads busy (more than one only when there are
  // fewer files than workers).
  unsigned threads_per_entry_;
  // The bytes of the files read ahead and not yet taken, and their bound.
  uint64_t bytes_ahead_ = 0;
  uint64_t bytes_limit_;
  std::mutex tables_mutex_;
  std::vector<std::unique_ptr<encoder::PassTables>> spare_tables_;
  services::Executor executor_;  // last: its threads end before the jobs go
};

}  // namespace zop::commands
