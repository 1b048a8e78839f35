/*
 * Stands between the program and a real or in-memory host and decides, call by call, whether to
 * fail, shorten, alter or pass on the request. Opened and created files come back wrapped in
 * FaultyFile, which refers to its FaultyHost, so that call counts, disk space and the crash state
 * are shared by the files. Operations that change the disk ask change_crashes first, then the
 * armed faults, and reach the wrapped host last. Files and searches must not outlive the
 * FaultyHost that returned them.
 */
#include "support/faulty_host.h"

#include <algorithm>
#include <vector>

#include "host/dos_names.h"

namespace zop::fixtures {
namespace {

// Names that parse to the same directory form share one key. A name that does not parse has no
// key, and the callers then act as if nothing had been set for it.
std::optional<std::string> key_of(const std::string& dos_name) {
  const std::optional<host::FcbName> name = host::parse_dos_name(dos_name);
  if (!name) return std::nullopt;
  return std::string(name->begin(), name->end());
}

// Passes a search through, with the fake sizes put in.
class FakeSizeSearch : public host::Search {
 public:
  FakeSizeSearch(std::unique_ptr<host::Search> inner, const std::map<std::string, uint64_t>& sizes)
      : inner_(std::move(inner)), sizes_(sizes) {}
  std::optional<host::DirEntry> next() override {
    std::optional<host::DirEntry> entry = inner_->next();
    if (entry) {
      // Takes the full width of the name field, padding included, to match the keys made by
      // key_of.
      const auto found = sizes_.find(std::string(entry->name, sizeof entry->name));
      if (found != sizes_.end()) entry->size = found->second;
    }
    return entry;
  }
  std::vector<host::PassedOver> passed_over() const override { return inner_->passed_over(); }
  std::vector<Aliased> aliases() const override { return inner_->aliases(); }

 private:
  std::unique_ptr<host::Search> inner_;
  // The host's own map, not a copy: a size faked while the search is open shows in the entries
  // still to come.
  const std::map<std::string, uint64_t>& sizes_;
};

}  // namespace

class FaultyHost::FaultyFile : public host::File {
 public:
  // The fake size is fixed when the file is opened; a later fake_size() call does not reach a file
  // that is already open.
  FaultyFile(std::unique_ptr<host::File> inner, FaultyHost& owner,
             std::optional<uint64_t> fake_size, std::string dos_name)
      : inner_(std::move(inner)),
        owner_(owner),
        fake_size_(fake_size),
        dos_name_(std::move(dos_name)) {}

  size_t read_at(uint64_t position, uint8_t* buffer, size_t count) override {
    // Runs before the fault check, so reads that are about to fail are announced and numbered too.
    if (owner_.read_hook_) owner_.read_hook_(dos_name_, ++reads_);
    if (owner_.call_fails(Operation::kRead, dos_name_)) {
      return inner_->read_at(position, buffer, std::min(count, owner_.partial_transfer_));
    }
    size_t got = inner_->read_at(position, buffer, count);
    // With 100 real bytes and a fake size of 1000, a read of 50 at 90 gets 10 bytes and 40 zeros,
    // and a read of 50 at 980 gets 20 zeros. Testing position + got first keeps the unsigned
    // subtraction below from wrapping.
    if (fake_size_ && got < count && position + got < *fake_size_) {
      // The part of a fake size beyond the real data reads as zeros.
      const size_t zeros = std::min<uint64_t>(count - got, *fake_size_ - position - got);
      std::fill_n(buffer + got, zeros, 0);
      got += zeros;
    }
    return got;
  }
  size_t write_at(uint64_t position, const uint8_t* buffer, size_t count) override {
    if (owner_.change_crashes()) return 0;
    size_t allowed = count;
    if (owner_.call_fails(Operation::kWrite, dos_name_)) {
      allowed = std::min(count, owner_.partial_transfer_);
    }
    // Space is taken after a fault has shortened the write, so a failed write uses up no more than
    // its partial transfer.
    allowed = owner_.take_space(allowed);
    return inner_->write_at(position, buffer, allowed);
  }
  std::optional<uint64_t> size() override {
    if (fake_size_) return fake_size_;
    return inner_->size();
  }
  bool set_size(uint64_t size) override {
    if (owner_.change_crashes() || owner_.next_fails(Operation::kSetSize)) return false;
    return inner_->set_size(size);
  }
  // Neither a counted operation nor a change: a sync fails after a crash, but no fault can be
  // armed for it.
  bool sync() override { return !owner_.crashed_ && inner_->sync(); }
  std::optional<host::ChangeStamp> change_stamp() override { return inner_->change_stamp(); }
  host::FileIdentity identity() override { return inner_->identity(); }
  std::unique_ptr<host::FileLock> keep_lock() override { return inner_->keep_lock(); }
  void set_stamp(host::DosStamp stamp) override { inner_->set_stamp(stamp); }
  bool apply_stamp_now() override { return !owner_.crashed_ && inner_->apply_stamp_now(); }
  bool close() override {
    // The wrapped file is not touched on failure, which is what lets a retried close succeed.
    if (owner_.change_crashes() || owner_.next_fails(Operation::kClose)) return false;
    return inner_->close();
  }

 private:
  std::unique_ptr<host::File> inner_;
  FaultyHost& owner_;
  std::optional<uint64_t> fake_size_;
  std::string dos_name_;
  int reads_ = 0;
};

void FaultyHost::fail(Operation operation, int nth, bool persistent) {
  // Stored as an absolute call number: after 3 calls, nth = 2 arms call 5. An nth below 1 means
  // the next call, which also keeps the number off 0, the mark for "none armed". Arming an
  // operation again replaces its earlier fault.
  faults_[index(operation)] = {calls(operation) + std::max(nth, 1), persistent};
}

// Leaves the disk limit, fake sizes, partial transfer length, pending crash and counters as they
// are.
void FaultyHost::clear_faults() {
  faults_.fill({});
  failing_files_.clear();
}

// Has an effect for kOpen, kRead and kWrite, the operations that go through call_fails; a name
// that does not parse is ignored.
void FaultyHost::fail_file(Operation operation, const std::string& dos_name) {
  if (const std::optional<std::string> key = key_of(dos_name)) {
    failing_files_[*key][index(operation)] = true;
  }
}

bool FaultyHost::file_fails(Operation operation, const std::string& dos_name) {
  const std::optional<std::string> key = key_of(dos_name);
  if (!key) return false;
  const auto found = failing_files_.find(*key);
  if (found == failing_files_.end() || !found->second[index(operation)]) return false;
  ++failures_;
  return true;
}

void FaultyHost::fill_disk(uint64_t bytes) { space_left_ = bytes; }

void FaultyHost::fake_size(const std::string& dos_name, uint64_t size) {
  if (const std::optional<std::string> key = key_of(dos_name)) fake_sizes_[*key] = size;
}

void FaultyHost::crash_before_change(int nth, std::function<void()> crash) {
  // After 4 changes, nth = 1 sets 5: the very next change is the one that does not happen.
  crash_at_change_ = changes_ + std::max(nth, 1);
  crash_ = std::move(crash);
}

bool FaultyHost::change_crashes() {
  if (crashed_) return true;
  ++changes_;
  if (crash_at_change_ == 0 || changes_ < crash_at_change_) return false;
  // Set before the callback, so that a change made through this host from inside it fails at once
  // and does not start a second crash. Nothing resets it.
  crashed_ = true;
  if (crash_) crash_();
  return true;
}

bool FaultyHost::next_fails(Operation operation) {
  // Calls after a crash fail without being counted, so calls() and failures() keep their values
  // from before it.
  if (crashed_) return true;
  const int call = ++calls_[index(operation)];
  const Fault& fault = faults_[index(operation)];
  // A one-time fault stays stored but cannot strike twice, since the call number only grows.
  const bool fails =
      fault.at_call != 0 && (call == fault.at_call || (fault.persistent && call > fault.at_call));
  if (fails) ++failures_;
  return fails;
}

// A call hit by both a counted and a named fault adds two to failures().
bool FaultyHost::call_fails(Operation operation, const std::string& dos_name) {
  const bool counted = next_fails(operation);
  const bool named = file_fails(operation, dos_name);
  return counted || named;
}

// After fill_disk(10), a first write of 8 gets 8 and a second gets 2. Removing or shrinking files
// gives nothing back; the limit moves with fill_disk and free_space.
size_t FaultyHost::take_space(size_t count) {
  if (!space_left_) return count;
  const size_t taken = std::min<uint64_t>(count, *space_left_);
  *space_left_ -= taken;
  return taken;
}

std::optional<uint64_t> FaultyHost::fake_size_of(const std::string& dos_name) const {
  const std::optional<std::string> key = key_of(dos_name);
  if (!key) return std::nullopt;
  const auto found = fake_sizes_.find(*key);
  if (found == fake_sizes_.end()) return std::nullopt;
  return found->second;
}

bool FaultyHost::change_directory(int drive, const std::string& dos_path) {
  return !next_fails(Operation::kChangeDirectory) && inner_.change_directory(drive, dos_path);
}

bool FaultyHost::change_directory_below(int drive, const std::string& dos_path) {
  // Shares its count with change_directory, so an nth fault counts the calls of both.
  return !next_fails(Operation::kChangeDirectory) && inner_.change_directory_below(drive, dos_path);
}

bool FaultyHost::make_directory(int drive, const std::string& dos_name) {
  // A new directory is a change too and takes a place in the count of crash_before_change. One
  // failed by an armed fault has already been counted as a change.
  return !change_crashes() && !next_fails(Operation::kMakeDirectory) &&
         inner_.make_directory(drive, dos_name);
}

host::Host::LockResult FaultyHost::lock(int drive, const std::string& dos_name, host::LockMode mode,
                                        bool create) {
  if (next_fails(Operation::kLock)) {
    LockResult busy;
    // An armed fault looks like a lock held by another process; after a crash the lock fails
    // without being reported as busy.
    busy.busy = !crashed_;
    return busy;
  }
  return inner_.lock(drive, dos_name, mode, create);
}

std::unique_ptr<host::File> FaultyHost::open(int drive, const std::string& dos_name,
                                             host::OpenMode mode) {
  if (call_fails(Operation::kOpen, dos_name)) return nullptr;
  std::unique_ptr<host::File> file = inner_.open(drive, dos_name, mode);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(std::move(file), *this, fake_size_of(dos_name), dos_name);
}

std::unique_ptr<host::File> FaultyHost::create(int drive, const std::string& dos_name,
                                               host::CreateMode mode, uint8_t attribute) {
  if (change_crashes() || next_fails(Operation::kCreate)) return nullptr;
  std::unique_ptr<host::File> file = inner_.create(drive, dos_name, mode, attribute);
  if (!file) return nullptr;
  // A created file reports its real size through its handle, even when find and the searches give
  // a fake one for the same name. Its reads and writes still obey fail_file.
  return std::make_unique<FaultyFile>(std::move(file), *this, std::nullopt, dos_name);
}

bool FaultyHost::remove(int drive, const std::string& dos_name) {
  return !change_crashes() && !next_fails(Operation::kRemove) && inner_.remove(drive, dos_name);
}

bool FaultyHost::rename(int drive, const std::string& from, const std::string& to) {
  return !change_crashes() && !next_fails(Operation::kRename) && inner_.rename(drive, from, to);
}

bool FaultyHost::link(int drive, const std::string& from, const std::string& to) {
  return !change_crashes() && !next_fails(Operation::kRename) && inner_.link(drive, from, to);
}

std::optional<host::DirEntry> FaultyHost::find(int drive, const std::string& dos_name,
                                               uint8_t attribute_mask) {
  // After a crash the file simply seems to be absent. Lookups have no Operation of their own, so
  // no fault can be armed for them.
  if (crashed_) return std::nullopt;
  std::optional<host::DirEntry> entry = inner_.find(drive, dos_name, attribute_mask);
  if (entry) {
    if (const std::optional<uint64_t> size = fake_size_of(dos_name)) entry->size = *size;
  }
  return entry;
}

std::unique_ptr<host::Search> FaultyHost::find_first(int drive, const char pattern[11],
                                                     uint8_t attribute_mask) {
  if (crashed_) return nullptr;
  std::unique_ptr<host::Search> search = inner_.find_first(drive, pattern, attribute_mask);
  if (!search) return nullptr;
  return std::make_unique<FakeSizeSearch>(std::move(search), fake_sizes_);
}

}  // namespace zop::fixtures
