// The POSIX host's mechanisms for running beside other processes: locks,
// work files of a run's own, replacements put in place by one rename, and
// directory walks that follow no symbolic link.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "host/temp_tree.h"

namespace zop::host {
namespace {

namespace fs = std::filesystem;

// The pointer leads into the storage of the text. Called with a literal, the string is a temporary
// that lives to the end of the full expression, so pass the result straight to a call and do not
// store it.
const uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Reads at most 4096 bytes from the start and then cuts the string to what read_at delivered, so
// an empty file gives an empty string.
std::string contents(File& file) {
  std::string text(4096, '\0');
  text.resize(file.read_at(0, reinterpret_cast<uint8_t*>(text.data()), text.size()));
  return text;
}

// Runs two hosts over one tree in one process. Their locks can conflict here only if they belong
// to the open file, as those of flock do; the classic record locks of fcntl belong to the process
// and would not.
class PosixSafetyTest : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    // Made after the base has set up the tree that both hosts look at.
    other_ = make_posix_host();
  }
  void TearDown() override {
    // The second host goes first, so that it lets go of its files while the tree still stands.
    other_.reset();
    TempTree::TearDown();
  }

  // A second process's view of the same tree: locks taken through it
  // conflict with the first host's.
  std::unique_ptr<Host> other_;
};

TEST_F(PosixSafetyTest, LocksConflictAsReadersAndWritersDo) {
  write_file("arc.zop", "archive");
  // Two readers go together; a writer on either side makes the second request busy.
  const struct {
    LockMode held;
    LockMode wanted;
    bool busy;
  } cases[] = {
      {LockMode::kShared, LockMode::kShared, false},
      {LockMode::kShared, LockMode::kExclusive, true},
      {LockMode::kExclusive, LockMode::kShared, true},
      {LockMode::kExclusive, LockMode::kExclusive, true},
  };
  for (const auto& c : cases) {
    Host::LockResult held = host_->lock(kDriveQ, "ARC.ZOP", c.held, false);
    ASSERT_TRUE(held.lock);
    // The request does not wait for the holder: a conflict comes back at once as busy, with a null
    // lock.
    Host::LockResult wanted = other_->lock(kDriveQ, "ARC.ZOP", c.wanted, false);
    EXPECT_EQ(wanted.busy, c.busy);
    EXPECT_EQ(wanted.lock == nullptr, c.busy);
    // An exclusive retry would conflict with either of these locks, so both are released first.
    wanted.lock.reset();
    held.lock.reset();
    // Released with its object: the wanted lock is free now.
    EXPECT_TRUE(other_->lock(kDriveQ, "ARC.ZOP", c.wanted, false).lock);
  }
}

TEST_F(PosixSafetyTest, ALockCreatesAMissingFileOnlyWhenAsked) {
  // A missing file gives neither a lock nor busy, which lets a caller tell it from a file that
  // someone else holds.
  Host::LockResult missing = host_->lock(kDriveQ, "NEW.ZOP", LockMode::kExclusive, false);
  EXPECT_FALSE(missing.lock);
  EXPECT_FALSE(missing.busy);
  EXPECT_TRUE(host_names().empty());
  Host::LockResult made = host_->lock(kDriveQ, "NEW.ZOP", LockMode::kExclusive, true);
  EXPECT_TRUE(made.lock);
  EXPECT_TRUE(made.created);
  EXPECT_EQ(host_names(), std::vector<std::string>{"new.zop"});
  EXPECT_EQ(read_file("new.zop"), "");
  // The file exists by now and its lock is still held, so asking for creation does not get round
  // the conflict.
  EXPECT_TRUE(other_->lock(kDriveQ, "NEW.ZOP", LockMode::kExclusive, true).busy);
}

TEST_F(PosixSafetyTest, AReplacementTakesTheNameOnlyWhenClosedAndKeepsItsLock) {
  write_file("arc.zop", "old");
  Host::LockResult old_lock = host_->lock(kDriveQ, "ARC.ZOP", LockMode::kExclusive, false);
  ASSERT_TRUE(old_lock.lock);
  // The exclusive lock above is on the old file. The replacement is a file of its own, so the lock
  // does not stand in its way.
  std::unique_ptr<File> fresh = host_->create(kDriveQ, "ARC.ZOP", CreateMode::kReplacement, 0x20);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->write_at(0, bytes("new archive"), 11), 11u);
  // Until the close the name still leads to the old file, and the listing shows no second one.
  EXPECT_EQ(read_file("arc.zop"), "old");
  EXPECT_EQ(host_names(), std::vector<std::string>{"arc.zop"});
  // Taken before the close, so that the new file is already locked when it receives the name.
  std::unique_ptr<FileLock> kept = fresh->keep_lock();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(fresh->close());
  EXPECT_EQ(read_file("arc.zop"), "new archive");
  EXPECT_EQ(host_names(), std::vector<std::string>{"arc.zop"});
  // The old file's lock goes; the name stays locked by the kept one.
  old_lock.lock.reset();
  EXPECT_TRUE(other_->lock(kDriveQ, "ARC.ZOP", LockMode::kShared, false).busy);
  kept.reset();
  EXPECT_TRUE(other_->lock(kDriveQ, "ARC.ZOP", LockMode::kShared, false).lock);
}

TEST_F(PosixSafetyTest, AReplacementNeverWritesThroughALinkAndVanishesWhenNotClosed) {
  fs::create_directory(path("outside"));
  write_file("outside/target.txt", "outside");
  // The two names now share one file, so writing into hard.txt in place would change the file
  // outside as well. Putting a new file under the name leaves the other one alone.
  fs::create_hard_link(path("outside/target.txt"), path("hard.txt"));
  fs::create_symlink(path("outside/target.txt"), path("soft.txt"));
  for (const char* name : {"HARD.TXT", "SOFT.TXT"}) {
    std::unique_ptr<File> fresh = host_->create(kDriveQ, name, CreateMode::kReplacement, 0x20);
    ASSERT_TRUE(fresh) << name;
    EXPECT_EQ(fresh->write_at(0, bytes("extracted"), 9), 9u);
    EXPECT_TRUE(fresh->close());
  }
  EXPECT_EQ(read_file("outside/target.txt"), "outside");
  EXPECT_EQ(read_file("hard.txt"), "extracted");
  EXPECT_EQ(read_file("soft.txt"), "extracted");
  EXPECT_FALSE(fs::is_symlink(path("soft.txt")));

  // Dropped before its close: the old file stays and nothing is left.
  {
    std::unique_ptr<File> broken = host_->create(kDriveQ, "HARD.TXT", CreateMode::kReplacement, 0);
    ASSERT_TRUE(broken);
    broken->write_at(0, bytes("partial"), 7);
  }
  {
    // With a name that did not exist, there is no old file to fall back on: the name must not
    // appear at all.
    std::unique_ptr<File> unplaced = host_->create(kDriveQ, "NEW.TXT", CreateMode::kReplacement, 0);
    ASSERT_TRUE(unplaced);
  }
  EXPECT_EQ(read_file("hard.txt"), "extracted");
  EXPECT_EQ(host_names(), (std::vector<std::string>{"hard.txt", "outside", "soft.txt"}));
}

TEST_F(PosixSafetyTest, AReplacementOfANewNameIsFoundOnceClosedAndAReadOnlyFileIsRefused) {
  std::unique_ptr<File> fresh = host_->create(kDriveQ, "NEW.TXT", CreateMode::kReplacement, 0x20);
  ASSERT_TRUE(fresh);
  // Before the close a lookup does not see the new name, not even through the host that is writing
  // it.
  EXPECT_FALSE(host_->find(kDriveQ, "NEW.TXT", 0x27));
  EXPECT_TRUE(fresh->close());
  ASSERT_TRUE(host_->find(kDriveQ, "NEW.TXT", 0x27));
  write_file("locked.txt", "kept");
  ::chmod(path("locked.txt").c_str(), 0444);
  // Replacing by rename needs write permission on the directory alone, so the read-only mode of
  // the old file has to be checked separately.
  EXPECT_FALSE(host_->create(kDriveQ, "LOCKED.TXT", CreateMode::kReplacement, 0x20));
  EXPECT_EQ(read_file("locked.txt"), "kept");
}

TEST_F(PosixSafetyTest, RunFilesOfTwoRunsInOneDirectoryStayApartAndLeaveNothing) {
  write_file("zopstmp2.tmp", "a user's file");
  // Three files now answer to one DOS name in one directory: the user's on the disk and one for
  // each host.
  std::unique_ptr<File> mine = host_->create(kDriveQ, "ZOPSTMP2.TMP", CreateMode::kRunFile, 0x20);
  std::unique_ptr<File> theirs =
      other_->create(kDriveQ, "ZOPSTMP2.TMP", CreateMode::kRunFile, 0x20);
  ASSERT_TRUE(mine && theirs);
  mine->write_at(0, bytes("mine"), 4);
  theirs->write_at(0, bytes("theirs"), 6);
  EXPECT_TRUE(mine->close() && theirs->close());
  std::unique_ptr<File> again = host_->open(kDriveQ, "ZOPSTMP2.TMP", OpenMode::kRead);
  ASSERT_TRUE(again);
  EXPECT_EQ(contents(*again), "mine");
  ASSERT_TRUE(host_->find(kDriveQ, "ZOPSTMP2.TMP", 0x27));
  // Size 4 is the "mine" of this host; the other run's file has 6 bytes and the user's 13.
  EXPECT_EQ(host_->find(kDriveQ, "ZOPSTMP2.TMP", 0x27)->size, 4u);
  // No listing shows them, and no scan reports their areas.
  EXPECT_EQ(found_names(), std::vector<std::string>{"ZOPSTMP2TMP"});
  // Names without an 8.3 form would normally be reported as passed over. The hosts' own areas have
  // to be left out of that report.
  EXPECT_TRUE(host_->find_first(kDriveQ, "???????????", 0x37)->passed_over().empty());
  EXPECT_TRUE(host_->remove(kDriveQ, "ZOPSTMP2.TMP"));
  // The name may well open after the remove, because the user's file still bears it; what must be
  // gone is the run's own text.
  EXPECT_FALSE(host_->open(kDriveQ, "ZOPSTMP2.TMP", OpenMode::kRead) &&
               contents(*host_->open(kDriveQ, "ZOPSTMP2.TMP", OpenMode::kRead)) == "mine");
  EXPECT_EQ(read_file("zopstmp2.tmp"), "a user's file");
  again.reset();
  // Both hosts are destroyed before the listing, so that whatever they failed to clear away would
  // show up in it.
  host_.reset();
  other_.reset();
  EXPECT_EQ(host_names(), std::vector<std::string>{"zopstmp2.tmp"});
}

TEST_F(PosixSafetyTest, AStaleAreaIsReclaimedAndALiveOneIsNot) {
  // Held open across the clearing below and written to afterwards, which shows that the clearing
  // did not touch it.
  std::unique_ptr<File> live = other_->create(kDriveQ, "ZOPNAMES.LST", CreateMode::kRunFile, 0x20);
  ASSERT_TRUE(live);
  fs::create_directory(path(".zop-run-stale"));
  write_file(".zop-run-stale/zopstmp1.tmp", "left by a killed run");
  // A replacement named on its way into place when its run was killed, and
  // one whose run still holds it.
  write_file(".zop-new-stale", "left by a killed run");
  write_file(".zop-new-live", "being put in place");
  // The flock marks this file as in use. It lasts as long as the descriptor, which therefore stays
  // open until the create below is done.
  const int live_replacement = ::open(path(".zop-new-live").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live_replacement, LOCK_EX), 0);
  // Creating a run file is what sets off the clearing: leftovers that no one has locked go, the
  // locked one stays.
  ASSERT_TRUE(host_->create(kDriveQ, "ZOPSTMP1.TMP", CreateMode::kRunFile, 0x20));
  ::close(live_replacement);
  std::vector<std::string> names = host_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), ".zop-run-stale"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".zop-new-stale"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".zop-new-live"), 1);
  // The live replacement; the live runs' work files have no names.
  EXPECT_EQ(names, std::vector<std::string>{".zop-new-live"});
  live->write_at(0, bytes("still here"), 10);
  EXPECT_TRUE(live->close());
  EXPECT_EQ(contents(*other_->open(kDriveQ, "ZOPNAMES.LST", OpenMode::kRead)), "still here");
}

// Runs `check` in a child process as a user without privileges (the
// superuser may write anywhere); its result.
bool as_unprivileged_user(const std::function<bool()>& check) {
  // Without superuser rights the permissions already bind this process, so the check runs right
  // here.
  if (::geteuid() != 0) return check();
  // The change of user cannot be undone, so it happens in a child. The child leaves by _exit,
  // without running the parent's exit handlers, and its exit status carries the result. An
  // assertion failing there would not reach the parent, so checks return a bool.
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first, because after setuid the process may no longer change it. If either
    // step fails, the check does not run and the result is false.
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && check();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a failed wait and a child ended by a signal all count as false.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST_F(PosixSafetyTest, RunFilesOfADirectoryNobodyMayWriteGoToTheTemporaryDirectory) {
  // Opened to everyone below, since the unprivileged user must be able to write here while the
  // root of the tree is closed to it.
  fs::create_directory(path("temporary"));
  ::chmod(path("temporary").c_str(), 0777);
  ::setenv("TMPDIR", path("temporary").c_str(), 1);
  ::chmod(root_.c_str(), 0555);
  const bool worked = as_unprivileged_user([] {
    // The host is made inside the check, so that it starts with the reduced rights and the changed
    // TMPDIR. It is also destroyed there, before the child exits, which lets it clean up.
    std::unique_ptr<Host> host = make_posix_host();
    std::unique_ptr<File> list = host->create(kDriveQ, "ZOPNAMES.LST", CreateMode::kRunFile, 0x20);
    if (!list || list->write_at(0, bytes("A.TXT"), 5) != 5 || !list->close()) return false;
    std::unique_ptr<File> again = host->open(kDriveQ, "ZOPNAMES.LST", OpenMode::kRead);
    return again && contents(*again) == "A.TXT";
  });
  ::chmod(root_.c_str(), 0755);
  ::unsetenv("TMPDIR");
  // Checked after the permissions are back, so a failure does not leave a tree that cannot be
  // removed.
  EXPECT_TRUE(worked);
  // Nothing was left in either place.
  EXPECT_EQ(host_names(), std::vector<std::string>{"temporary"});
  EXPECT_TRUE(host_names("temporary").empty());
}

TEST_F(PosixSafetyTest, RunFilesInMemoryNeedNoWritableDirectoryAndStayApart) {
  write_file("zopnames.lst", "a user's file");
  // Made read-only below like the root, so neither the directory nor the fallback can take a file
  // and the run files have to stay in memory.
  fs::create_directory(path("temporary"));
  ::setenv("TMPDIR", path("temporary").c_str(), 1);
  ::chmod(path("temporary").c_str(), 0555);
  ::chmod(root_.c_str(), 0555);
  const bool worked = as_unprivileged_user([] {
    std::unique_ptr<Host> mine = make_posix_host();
    std::unique_ptr<Host> theirs = make_posix_host();
    std::unique_ptr<File> list =
        mine->create(kDriveQ, "ZOPNAMES.LST", CreateMode::kRunFileInMemory, 0x20);
    std::unique_ptr<File> other =
        theirs->create(kDriveQ, "ZOPNAMES.LST", CreateMode::kRunFileInMemory, 0x20);
    if (!list || !other || list->write_at(0, bytes("A.TXT"), 5) != 5 ||
        other->write_at(0, bytes("THEIRS.TXT"), 10) != 10 || !list->close() || !other->close()) {
      return false;
    }
    const std::optional<DirEntry> found = mine->find(kDriveQ, "ZOPNAMES.LST", 0x27);
    std::unique_ptr<File> again = mine->open(kDriveQ, "ZOPNAMES.LST", OpenMode::kReadWrite);
    // Size 5 is that of "A.TXT"; the user's file of the same name has 13 bytes and the other run's
    // has 10.
    if (!found || found->size != 5 || !again || contents(*again) != "A.TXT") return false;
    // Created once more, it is empty; removed, it is gone.
    std::unique_ptr<File> emptied =
        mine->create(kDriveQ, "ZOPNAMES.LST", CreateMode::kRunFileInMemory, 0x20);
    if (!emptied || emptied->size() != 0u || !mine->remove(kDriveQ, "ZOPNAMES.LST")) return false;
    // With the file in memory removed, the name leads to the user's file on the disk again, while
    // the other host still reaches its own.
    std::unique_ptr<File> user = mine->open(kDriveQ, "ZOPNAMES.LST", OpenMode::kRead);
    std::unique_ptr<File> kept = theirs->open(kDriveQ, "ZOPNAMES.LST", OpenMode::kRead);
    return user && contents(*user) == "a user's file" && kept && contents(*kept) == "THEIRS.TXT";
  });
  ::chmod(root_.c_str(), 0755);
  ::chmod(path("temporary").c_str(), 0755);
  ::unsetenv("TMPDIR");
  EXPECT_TRUE(worked);
  EXPECT_EQ(host_names(), (std::vector<std::string>{"temporary", "zopnames.lst"}));
  EXPECT_TRUE(host_names("temporary").empty());
}

TEST_F(PosixSafetyTest, AWalkBelowFollowsNoLinkAndChangesNothingWhenItFails) {
  fs::create_directories(path("sub/deep"));
  fs::create_directory(path("outside"));
  fs::create_directory_symlink(path("outside"), path("sub/link"));
  // The third path would end up inside the tree, but a step upwards is refused as such; an empty
  // path is refused too.
  const struct {
    std::string path;
    bool entered;
  } cases[] = {
      {"SUB\\DEEP", true},     {"SUB\\LINK", false}, {"SUB\\..\\SUB", false},
      {"SUB\\MISSING", false}, {"", false},
  };
  for (const auto& c : cases) {
    // Back to the root for each row, because a successful walk moves the host.
    ASSERT_TRUE(host_->change_directory(kDriveQ, "\\"));
    EXPECT_EQ(host_->change_directory_below(kDriveQ, c.path), c.entered) << c.path;
    // In SUB\LINK and SUB\MISSING the first step could be taken, yet the host must still stand at
    // the root after the failure.
    EXPECT_EQ(*host_->current_directory(kDriveQ, 66), c.entered ? "\\SUB\\DEEP\\" : "\\") << c.path;
  }
  // The ordinary change follows the link the user may have made.
  EXPECT_TRUE(host_->change_directory(kDriveQ, "\\SUB\\LINK"));
}

}  // namespace
}  // namespace zop::host

namespace zop::host {
namespace {

TEST_F(PosixSafetyTest, AReturnToASavedDirectoryIsNotRedirectedByALinkPutInItsPlace) {
  fs::create_directory(path("base"));
  fs::create_directory(path("outside"));
  ASSERT_TRUE(host_->change_directory(kDriveQ, "\\BASE"));
  // What is saved has to lead back to the directory itself and not just to its path, since the
  // path will mean something else by the time of the return.
  const std::optional<std::string> saved = host_->save_directory(kDriveQ);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(host_->change_directory(kDriveQ, "\\"));
  // The directory is moved away and a link to another takes its name.
  fs::rename(path("base"), path("moved"));
  fs::create_directory_symlink(path("outside"), path("base"));
  // Going back by name would follow the new link and land in outside.
  ASSERT_TRUE(host_->restore_directory(kDriveQ, *saved));
  std::unique_ptr<File> file = host_->create(kDriveQ, "HERE.TXT", CreateMode::kTruncate, 0x20);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->close());
  // The file is created relative to the restored directory, so it appears under that directory's
  // present name, moved.
  EXPECT_TRUE(fs::exists(path("moved/here.txt")));
  EXPECT_TRUE(fs::is_empty(path("outside")));
}

}  // namespace
}  // namespace zop::host
