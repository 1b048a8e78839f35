// The POSIX host against a real file system, in a fresh temporary tree.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "host/dos_time.h"
#include "host/temp_tree.h"

namespace zop::host {
namespace {

namespace fs = std::filesystem;

// DOS attribute bits that a search accepts beyond plain files. The directory bit 0x10 is left out,
// so a directory stays unfound under this mask.
constexpr uint8_t kDefaultMask = 0x27;
// The same bits with the directory bit added: 0x27 | 0x10 = 0x37.
constexpr uint8_t kDirectoryMask = 0x37;

// Keeps the order of the search's own report. Callers compare the result unsorted, so they check
// the byte order of the host names along with the names themselves.
std::vector<std::string> passed_names(const Search& search) {
  std::vector<std::string> names;
  for (const PassedOver& passed : search.passed_over()) names.push_back(passed.host_name);
  return names;
}

// Makes one read of at most 256 bytes from position 0 and keeps as many as read_at reports, so a
// longer file would be cut short without notice.
std::string contents(File& file) {
  uint8_t buffer[256];
  const size_t got = file.read_at(0, buffer, sizeof buffer);
  return std::string(reinterpret_cast<char*>(buffer), got);
}

using PosixHostTest = TempTree;

TEST_F(PosixHostTest, ShowsOnlyNamesWithAnEightThreeFormAndReportsTheOthers) {
  // Six of these miss the 8.3 form: a base over eight characters, a leading dot, a blank, a
  // four-letter extension, a byte that is not valid UTF-8, and a trailing dot.
  for (const char* name : {"readme.txt", "Makefile", "verylongname.txt", ".profile", "a b.c",
                           "x.tooo", "caf\u00e9.txt", "raw\xe9.txt", "dot."}) {
    write_file(name, "x");
  }
  // Found names are eleven characters without the dot, the base padded to eight and the extension
  // to three. The two UTF-8 bytes of é become the one code page 437 byte 0x82, so that base is
  // four characters and four blanks.
  EXPECT_EQ(found_names(),
            (std::vector<std::string>{"CAF\x82    TXT", "MAKEFILE   ", "README  TXT"}));
  // The report is read before next() is called, so find_first must have gone through the whole
  // directory by the time it returns.
  std::unique_ptr<Search> all = host_->find_first(kDriveQ, "???????????", kDefaultMask);
  EXPECT_EQ(passed_names(*all),
            (std::vector<std::string>{".profile", "a b.c", "dot.", "raw\xe9.txt",
                                      "verylongname.txt", "x.tooo"}));
  // Only the names the pattern would have taken are reported.
  std::unique_ptr<Search> c_files = host_->find_first(kDriveQ, "????????C  ", kDefaultMask);
  // The extension C of "a b.c" fits the pattern, but the blank in its base keeps it from being
  // shown, so next() has nothing to give.
  EXPECT_FALSE(c_files->next());
  EXPECT_EQ(passed_names(*c_files), (std::vector<std::string>{"a b.c"}));
}

// The spellings of one case must exist side by side, so the temporary tree has to lie on a
// case-sensitive file system.
TEST_F(PosixHostTest, LookupPrefersTheLowerCaseSpellingElseTheFirstInByteOrder) {
  // In the second row README.TXT wins because E (0x45) sorts before e (0x65) at the second
  // character.
  const struct {
    std::vector<std::string> spellings;
    std::string chosen;
  } cases[] = {
      {{"README.TXT", "readme.txt", "ReadMe.txt"}, "readme.txt"},
      {{"ReadMe.txt", "README.TXT"}, "README.TXT"},
      {{"Readme.TXT"}, "Readme.TXT"},
  };
  for (const auto& c : cases) {
    // Each file holds its own name, so the text read back tells which spelling the open reached.
    for (const std::string& name : c.spellings) write_file(name, name);
    std::unique_ptr<File> file = host_->open(kDriveQ, "readme.txt", OpenMode::kRead);
    ASSERT_TRUE(file) << c.chosen;
    EXPECT_EQ(contents(*file), c.chosen);
    // DOS sees one entry for all the spellings: the search yields the chosen one once and reports
    // the rest as passed over.
    std::unique_ptr<Search> search = host_->find_first(kDriveQ, "README  TXT", kDefaultMask);
    const std::optional<DirEntry> entry = search->next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->size, c.chosen.size());
    EXPECT_FALSE(search->next());
    std::vector<std::string> losers = c.spellings;
    // erase needs a valid iterator, so the chosen name must be among the spellings of its row.
    losers.erase(std::find(losers.begin(), losers.end(), c.chosen));
    std::sort(losers.begin(), losers.end());
    EXPECT_EQ(passed_names(*search), losers);
    // A readme.txt left over from the first row would win the second, so every row cleans up after
    // itself.
    for (const std::string& name : c.spellings) fs::remove(path(name));
  }
}

TEST_F(PosixHostTest, CreatesInLowerCaseAndReusesAnExistingSpelling) {
  std::unique_ptr<File> fresh = host_->create(kDriveQ, "NEW.TXT", CreateMode::kTruncate, 0x20);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->write_at(0, reinterpret_cast<const uint8_t*>("abc"), 3), 3u);
  EXPECT_TRUE(fresh->close());
  EXPECT_TRUE(host_->make_directory(kDriveQ, "SUB.DIR"));
  // Case does not tell DOS names apart, so the directory made by the call before already holds
  // this name.
  EXPECT_FALSE(host_->make_directory(kDriveQ, "sub.dir"));
  write_file("Old.Txt", "old contents");
  // The returned file is dropped at once without a close; the old contents must be gone all the
  // same.
  ASSERT_TRUE(host_->create(kDriveQ, "OLD.TXT", CreateMode::kTruncate, 0x20));
  // An existing file keeps its mixed case while new names are lower-cased. In byte order the
  // capital O (0x4F) comes before n (0x6E).
  EXPECT_EQ(host_names(), (std::vector<std::string>{"Old.Txt", "new.txt", "sub.dir"}));
  EXPECT_EQ(read_file("new.txt"), "abc");
  EXPECT_EQ(read_file("Old.Txt"), "");
}

TEST_F(PosixHostTest, FindsEntriesSortedByDosName) {
  // In padded form the second character decides the first three: the blank (0x20) of A.C, the
  // hyphen (0x2D) of A-B, the B (0x42) of AB. The é stays the small letter 0x82 and is not made a
  // capital.
  for (const char* name : {"b", "a-b", "A.C", "ab", "\u00e9"}) write_file(name, "");
  fs::create_directory(path("dir"));
  // Blank padding sorts before every name character; code page 437 bytes last.
  EXPECT_EQ(found_names(),
            (std::vector<std::string>{"A       C  ", "A-B        ", "AB         ", "B          ",
                                      "DIR        ", "\x82          "}));
}

TEST_F(PosixHostTest, MapsPermissionsAndKindsToAttributes) {
  write_file("plain.txt", "12345");
  // Mode 0444, set below, has no write bit, so the read-only bit 0x01 joins the archive bit 0x20
  // and the lookup gives 0x21.
  write_file("locked.txt", "");
  ::chmod(path("locked.txt").c_str(), 0444);
  fs::create_directory(path("sub"));
  const struct {
    const char* name;
    uint8_t mask;
    int attribute;  // -1: not found
  } cases[] = {
      {"PLAIN.TXT", kDefaultMask, 0x20},
      {"LOCKED.TXT", kDefaultMask, 0x21},
      {"SUB", kDirectoryMask, 0x10},
      {"SUB", kDefaultMask, -1},  // directories only with the directory bit
      {"MISSING", kDirectoryMask, -1},
  };
  for (const auto& c : cases) {
    // A missing entry becomes -1, which no eight-bit attribute can equal, so one comparison covers
    // found and missing entries alike.
    const std::optional<DirEntry> entry = host_->find(kDriveQ, c.name, c.mask);
    EXPECT_EQ(entry ? entry->attribute : -1, c.attribute) << c.name;
  }
  EXPECT_EQ(host_->find(kDriveQ, "PLAIN.TXT", kDefaultMask)->size, 5u);
}

// Pins the process to UTC. DOS stamps hold local time, so the fixed numbers in these tests would
// otherwise depend on the machine's zone.
class LocalTime : public PosixHostTest {
 protected:
  void SetUp() override {
    // Copied into a string, since the setenv that follows may invalidate the pointer getenv
    // returned.
    saved_tz_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    PosixHostTest::SetUp();
  }
  void TearDown() override {
    // The fixture ends while UTC is still in force; then the zone goes back, the reverse of the
    // order in SetUp.
    PosixHostTest::TearDown();
    if (saved_tz_) {
      ::setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  // Holds nothing when TZ was not set. TearDown then unsets the variable, because an empty TZ is
  // not the same to the C library as an absent one.
  std::optional<std::string> saved_tz_;
};

// A DOS date is (year - 1980) << 9 | month << 5 | day and a DOS time is hour << 11 | minute << 5 |
// seconds / 2. So 12:34:57 stores 57 / 2 = 28, and the last year that fits is 1980 + 127 = 2107.
TEST_F(LocalTime, DatesRoundSecondsDownAndClampToTheDosRange) {
  const struct {
    time_t mtime;
    uint16_t date;
    uint16_t time;
  } cases[] = {
      {315532801, (0 << 9) | (1 << 5) | 1, 0},                              // 1980-01-01 00:00:01
      {961072497, (20 << 9) | (6 << 5) | 15, (12 << 11) | (34 << 5) | 28},  // 2000-06-15 12:34:57
      {0, (0 << 9) | (1 << 5) | 1, 0},                                      // 1970: earliest
      {7258118400, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2200: latest
  };
  for (const auto& c : cases) {
    write_file("f", "");
    // utimensat takes the access time first and the modification time second; both get the same
    // value.
    const struct timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
    const std::optional<DirEntry> entry = host_->find(kDriveQ, "F", kDefaultMask);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->stamp.date, c.date) << c.mtime;
    EXPECT_EQ(entry->stamp.time, c.time) << c.mtime;
  }
}

TEST_F(LocalTime, SetStampDatesTheClosedFile) {
  std::unique_ptr<File> file = host_->create(kDriveQ, "OUT", CreateMode::kTruncate, 0x20);
  // The order here is time, then date, the reverse of the table above. The stamp is given before
  // the write, which by itself would renew the modification time, so it must still be in force
  // when the file is closed.
  file->set_stamp({(12 << 11) | (34 << 5) | 28, (20 << 9) | (6 << 5) | 15});
  file->write_at(0, reinterpret_cast<const uint8_t*>("x"), 1);
  ASSERT_TRUE(file->close());
  struct stat status;
  ASSERT_EQ(::stat(path("out").c_str(), &status), 0);
  // 28 units of two seconds are 56 seconds, so the file is dated 12:34:56, one second before the
  // 961072497 of the table above.
  EXPECT_EQ(status.st_mtim.tv_sec, 961072496);
}

TEST_F(PosixHostTest, RenameNeverReplacesAnExistingFile) {
  write_file("a.txt", "A");
  write_file("B.TXT", "B");
  // The rename call of POSIX would silently replace B.TXT, so the refusal has to come from the
  // host.
  EXPECT_FALSE(host_->rename(kDriveQ, "A.TXT", "B.TXT"));
  // Both names reach the same host file, and a new name that is already taken is refused even when
  // the file itself holds it.
  EXPECT_FALSE(host_->rename(kDriveQ, "A.TXT", "a.txt"));
  EXPECT_FALSE(host_->rename(kDriveQ, "MISSING", "C.TXT"));
  EXPECT_TRUE(host_->rename(kDriveQ, "A.TXT", "C.TXT"));
  EXPECT_EQ(host_names(), (std::vector<std::string>{"B.TXT", "c.txt"}));
  EXPECT_EQ(read_file("B.TXT"), "B");
  EXPECT_EQ(read_file("c.txt"), "A");
}

// An open file is the one a lookup of its name reaches until another file
// takes the name (through a link, the file linked to).
TEST_F(PosixHostTest, AnOpenFileIsTheOneItsNameReachesUntilAnotherTakesTheName) {
  write_file("a.txt", "one");
  fs::create_symlink(path("a.txt"), path("l.txt"));
  std::unique_ptr<File> file = host_->open(kDriveQ, "A.TXT", OpenMode::kRead);
  ASSERT_TRUE(file);
  const std::optional<DirEntry> found = host_->find(kDriveQ, "A.TXT", kSeeEverything);
  // The lookup follows the link, so the entry carries the identity of a.txt and not one of the
  // link's own.
  const std::optional<DirEntry> linked = host_->find(kDriveQ, "L.TXT", kSeeEverything);
  ASSERT_TRUE(found && linked);
  EXPECT_TRUE(found->identity.known());
  EXPECT_EQ(file->identity(), found->identity);
  EXPECT_EQ(linked->identity, found->identity);
  write_file("b.txt", "two");
  // This rename goes past the host. The open handle keeps the old file alive, so its inode number
  // cannot be reused and the two identities must differ.
  ASSERT_EQ(::rename(path("b.txt").c_str(), path("a.txt").c_str()), 0);
  const std::optional<DirEntry> replaced = host_->find(kDriveQ, "A.TXT", kSeeEverything);
  ASSERT_TRUE(replaced);
  EXPECT_NE(file->identity(), replaced->identity);
}

TEST_F(PosixHostTest, DeletingAReadOnlyFileFails) {
  write_file("locked", "keep");
  ::chmod(path("locked").c_str(), 0444);
  write_file("free", "");
  // To unlink a file POSIX asks for write permission on the directory, not on the file, so the
  // host must check for read-only itself.
  EXPECT_FALSE(host_->remove(kDriveQ, "LOCKED"));
  EXPECT_TRUE(host_->remove(kDriveQ, "FREE"));
  EXPECT_FALSE(host_->remove(kDriveQ, "FREE"));
  EXPECT_EQ(host_names(), (std::vector<std::string>{"locked"}));
}

// Deleting what a lookup finds tells a file that is not there from one that
// could not be deleted.
TEST_F(PosixHostTest, DeletingAFoundFileTellsMissingFromFailed) {
  write_file("locked", "keep");
  ::chmod(path("locked").c_str(), 0444);
  write_file("free", "");
  fs::create_directory(path("sub"));
  using Removal = Host::Removal;
  EXPECT_EQ(host_->remove_found(kDriveQ, "LOCKED", kSeeEverything), Removal::kFailed);
  // Without the directory bit the lookup does not see the directory, so it counts as missing. With
  // the bit, as in the next check, it is found, but deleting it as a file fails.
  EXPECT_EQ(host_->remove_found(kDriveQ, "SUB", kSeeEverything), Removal::kMissing);
  EXPECT_EQ(host_->remove_found(kDriveQ, "SUB", kSeeEverything | kAttrDirectory), Removal::kFailed);
  EXPECT_EQ(host_->remove_found(kDriveQ, "FREE", kSeeEverything), Removal::kRemoved);
  EXPECT_EQ(host_->remove_found(kDriveQ, "FREE", kSeeEverything), Removal::kMissing);
  EXPECT_EQ(host_names(), (std::vector<std::string>{"locked", "sub"}));
}

TEST_F(PosixHostTest, WorkFileRefusesAPlantedLinkAndEmptiesAStaleFile) {
  write_file("target", "precious");
  fs::create_symlink(path("target"), path("zopstmp0.tmp"));
  // Following the link would empty the file it points to.
  EXPECT_FALSE(host_->create(kDriveQ, "ZOPSTMP0.TMP", CreateMode::kWorkFile, 0x20));
  EXPECT_EQ(read_file("target"), "precious");

  write_file("zopstmp1.tmp", "stale");
  ::chmod(path("zopstmp1.tmp").c_str(), 0644);
  std::unique_ptr<File> stale = host_->create(kDriveQ, "ZOPSTMP1.TMP", CreateMode::kWorkFile, 0x20);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->size(), 0u);
  ASSERT_TRUE(host_->create(kDriveQ, "ZOPSTMP2.TMP", CreateMode::kWorkFile, 0x20));
  // One file existed with mode 0644 and the other was new. The mode given to open applies to newly
  // created files only, so the existing one needs its permissions narrowed in a step of its own.
  for (const char* name : {"zopstmp1.tmp", "zopstmp2.tmp"}) {
    struct stat status;
    ASSERT_EQ(::stat(path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(PosixHostTest, ExclusiveCreateNeverTouchesAnExistingFile) {
  write_file("Taken.Txt", "keep");
  EXPECT_FALSE(host_->create(kDriveQ, "TAKEN.TXT", CreateMode::kExclusive, 0x20));
  EXPECT_EQ(read_file("Taken.Txt"), "keep");
  // The link points to a name that does not exist. A create that followed it would bring that file
  // into being, so the link itself has to count as an existing file.
  fs::create_symlink(path("nowhere"), path("dangling"));
  EXPECT_FALSE(host_->create(kDriveQ, "DANGLING", CreateMode::kExclusive, 0x20));
  EXPECT_FALSE(fs::exists(path("nowhere")));
  EXPECT_TRUE(host_->create(kDriveQ, "FREE.TXT", CreateMode::kExclusive, 0x20));
  EXPECT_TRUE(fs::exists(path("free.txt")));
}

TEST_F(PosixHostTest, ListsRegularFilesAndLinksToThemButNoFifos) {
  write_file("real", "12");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_symlink(path("real"), path("alias"));
  EXPECT_EQ(found_names(), (std::vector<std::string>{"ALIAS      ", "REAL       "}));
  // The size is that of the target's "12"; a symbolic link's own size would be the length of the
  // path it holds.
  EXPECT_EQ(host_->find(kDriveQ, "ALIAS", kDefaultMask)->size, 2u);
  // Opening a FIFO fails at once instead of waiting for a writer.
  EXPECT_FALSE(host_->open(kDriveQ, "PIPE", OpenMode::kRead));
  // The name is taken by something other than a regular file, so create refuses it too.
  EXPECT_FALSE(host_->create(kDriveQ, "PIPE", CreateMode::kTruncate, 0x20));
}

TEST_F(PosixHostTest, LinkedDirectoriesAreNeitherListedNorTakenForLinksAway) {
  fs::create_directory(path("sub"));
  write_file("sub/inner", "");
  fs::create_directory_symlink(path("sub"), path("link"));
  EXPECT_EQ(found_names(), (std::vector<std::string>{"SUB        "}));
  EXPECT_TRUE(host_->is_link(kDriveQ, "LINK"));
  // A link in the leading part counts as well: inner is a plain file, but this path reaches it
  // through the link. The same file by way of SUB is no link.
  EXPECT_TRUE(host_->is_link(kDriveQ, "LINK\\INNER"));
  EXPECT_FALSE(host_->is_link(kDriveQ, "SUB\\INNER"));
  EXPECT_FALSE(host_->is_link(kDriveQ, "SUB"));
  EXPECT_FALSE(host_->remove_link(kDriveQ, "SUB"));
  // Takes away the link alone; the directory behind it keeps its contents, as the last two checks
  // show.
  EXPECT_TRUE(host_->remove_link(kDriveQ, "LINK"));
  EXPECT_EQ(host_names(), (std::vector<std::string>{"sub"}));
  EXPECT_EQ(host_names("sub"), (std::vector<std::string>{"inner"}));
}

TEST_F(PosixHostTest, DrivesExistOnlyWhereTheEnvironmentMapsThem) {
  write_file("file", "");
  ::setenv("ZOP_DRIVE_R", path("file").c_str(), 1);  // not a directory
  ::unsetenv("ZOP_DRIVE_S");
  // The variables are in place before the host is made. The one for R is dropped right afterwards,
  // so that it does not stay set for the rest of the process.
  std::unique_ptr<Host> host = make_posix_host();
  ::unsetenv("ZOP_DRIVE_R");
  EXPECT_TRUE(host->drive_exists(0));
  EXPECT_TRUE(host->drive_exists(3));
  EXPECT_TRUE(host->drive_exists(kDriveQ));
  EXPECT_EQ(host->current_directory(kDriveQ, 66), "\\");
  // Drives count A as 1, so R is 18, which was given a plain file, and S is 19, left unmapped; 27
  // lies past Z and -1 below the range.
  for (int missing : {1, 18, 19, 27, -1}) {
    EXPECT_FALSE(host->drive_exists(missing)) << missing;
    EXPECT_FALSE(host->current_directory(missing, 66)) << missing;
    EXPECT_FALSE(host->open(missing, "FILE", OpenMode::kRead)) << missing;
    EXPECT_FALSE(host->find_first(missing, "???????????", kDefaultMask)) << missing;
  }
  EXPECT_TRUE(host->open(kDriveQ, "FILE", OpenMode::kRead));
}

TEST_F(PosixHostTest, RefusesTheDosFormOfALongCurrentDirectory) {
  // Five levels of eight characters: "\" plus 5 * 9 characters = 46.
  std::string dos = "\\";
  std::string host = root_;
  for (int level = 0; level < 5; ++level) {
    host += "/Level00" + std::to_string(level);
    dos += "LEVEL00" + std::to_string(level) + "\\";
  }
  fs::create_directories(host);
  ASSERT_TRUE(host_->change_directory(kDriveQ, dos));
  // The limit counts the leading and the trailing backslash. A path of exactly 46 characters fits,
  // and with 45 the call fails instead of cutting it short.
  EXPECT_EQ(host_->current_directory(kDriveQ, 46), dos);
  EXPECT_FALSE(host_->current_directory(kDriveQ, 45));
  // save_directory takes no limit, so a directory too deep for a short DOS buffer can still be
  // left and entered again.
  const std::optional<std::string> saved = host_->save_directory(kDriveQ);
  ASSERT_TRUE(saved);
  ASSERT_TRUE(host_->change_directory(kDriveQ, "\\"));
  ASSERT_TRUE(host_->restore_directory(kDriveQ, *saved));
  EXPECT_EQ(host_->current_directory(kDriveQ, 46), dos);
}

TEST_F(PosixHostTest, TypedPathsPassThroughDirectoriesOfAnyName) {
  fs::create_directories(path("My Documents/src"));
  write_file("My Documents/src/main.c", "");
  // Neither the blank nor the twelve letters stop a directory step, although a file name of that
  // kind is refused.
  ASSERT_TRUE(host_->change_directory(kDriveQ, "MY DOCUMENTS\\SRC\\"));
  EXPECT_TRUE(host_->find(kDriveQ, "MAIN.C", kDefaultMask));
  EXPECT_EQ(host_->current_directory(kDriveQ, 66), "\\MY DOCUMENTS\\SRC\\");
  // Starting in src, the steps lead up to My Documents, stay there, go down to src and up again.
  EXPECT_TRUE(host_->change_directory(kDriveQ, "..\\.\\SRC\\.."));
  EXPECT_EQ(host_->current_directory(kDriveQ, 66), "\\MY DOCUMENTS\\");
  // A step that fails leaves the directory where it was.
  EXPECT_FALSE(host_->change_directory(kDriveQ, "SRC\\MISSING"));
  // There is nothing above the root of a drive, so climbing past it is an error.
  EXPECT_FALSE(host_->change_directory(kDriveQ, "\\.."));
  EXPECT_EQ(host_->current_directory(kDriveQ, 66), "\\MY DOCUMENTS\\");
}

// A typed component stands for its lower-case spelling where the directory
// holds one, else for the first of its spellings in byte order.
TEST_F(PosixHostTest, TypedPathsEnterTheLowerCaseSpellingElseTheFirstInByteOrder) {
  const struct {
    std::vector<std::string> spellings;
    std::string chosen;
  } cases[] = {
      {{"Work", "work", "WORK"}, "work"},
      {{"Work", "WORK"}, "WORK"},
      {{"wOrk"}, "wOrk"},
  };
  for (const auto& c : cases) {
    // Each directory holds a file named after its place in the list.
    for (size_t i = 0; i < c.spellings.size(); ++i) {
      fs::create_directory(path(c.spellings[i]));
      write_file(c.spellings[i] + "/" + std::to_string(i), "");
    }
    ASSERT_TRUE(host_->change_directory(kDriveQ, "WORK")) << c.chosen;
    for (size_t i = 0; i < c.spellings.size(); ++i) {
      // In the first row "work" is at index 1, so the file 1 is found while 0 and 2 are not.
      EXPECT_EQ(host_->find(kDriveQ, std::to_string(i), kDefaultMask).has_value(),
                c.spellings[i] == c.chosen)
          << c.spellings[i];
    }
    // Back to the root before the directories are removed; the next row's WORK has to be looked up
    // from there.
    ASSERT_TRUE(host_->change_directory(kDriveQ, ".."));
    for (const std::string& name : c.spellings) fs::remove_all(path(name));
  }
}

TEST_F(PosixHostTest, NamesDosRefusesFailLikeMissingFiles) {
  for (const char* name : {"a+b.txt", "a b", "long.name.txt"}) write_file(name, "");
  // The first three have files on the host that match but for case, so it is the form of the name
  // that makes them fail. Wildcards are not expanded here: a remove of "*.*" must delete nothing.
  for (const char* name : {"A+B.TXT", "A B", "LONG.NAME.TXT", "A?B", "*.*", ""}) {
    EXPECT_FALSE(host_->open(kDriveQ, name, OpenMode::kRead)) << name;
    EXPECT_FALSE(host_->create(kDriveQ, name, CreateMode::kTruncate, 0x20)) << name;
    EXPECT_FALSE(host_->find(kDriveQ, name, kDefaultMask)) << name;
    EXPECT_FALSE(host_->remove(kDriveQ, name)) << name;
  }
  // Still the three files written above: no create added a name and no remove took one.
  EXPECT_EQ(host_names().size(), 3u);
}

// A run file held in memory behaves as a file on the disk does.
TEST_F(PosixHostTest, TransfersAtExplicitPositionsOnTheDiskAndInMemory) {
  const DosStamp stamp = {(12 << 11) | (34 << 5) | 28, (20 << 9) | (6 << 5) | 15};
  for (const CreateMode mode : {CreateMode::kTruncate, CreateMode::kRunFileInMemory}) {
    SCOPED_TRACE(mode == CreateMode::kTruncate ? "on the disk" : "in memory");
    std::unique_ptr<File> file = host_->create(kDriveQ, "DATA", mode, 0x20);
    ASSERT_TRUE(file);
    // Writing at 4 in an empty file leaves a gap of four bytes that read as zero, and the size
    // becomes 4 + 4 = 8.
    EXPECT_EQ(file->write_at(4, reinterpret_cast<const uint8_t*>("tail"), 4), 4u);
    EXPECT_EQ(file->size(), 8u);
    uint8_t buffer[16];
    EXPECT_EQ(file->read_at(6, buffer, sizeof buffer), 2u);  // short at the end
    EXPECT_EQ(file->read_at(9, buffer, sizeof buffer), 0u);
    EXPECT_TRUE(file->set_size(5));
    EXPECT_EQ(file->size(), 5u);
    EXPECT_EQ(file->change_stamp()->size, 5u);
    file->set_stamp(stamp);
    EXPECT_TRUE(file->close());
    // After the close a write takes no bytes and reports 0.
    EXPECT_EQ(file->write_at(0, reinterpret_cast<const uint8_t*>("x"), 1), 0u);
    const std::optional<DirEntry> entry = host_->find(kDriveQ, "DATA", kDefaultMask);
    ASSERT_TRUE(entry);
    // In the second pass the disk still holds the first pass's data, emptied at its end, so a size
    // of 5 shows that the file in memory wins the lookup.
    EXPECT_EQ(entry->size, 5u);
    EXPECT_EQ(entry->attribute, kAttrArchive);
    EXPECT_EQ(entry->stamp.date, stamp.date);
    EXPECT_EQ(entry->stamp.time, stamp.time);
    std::unique_ptr<File> again = host_->open(kDriveQ, "DATA", OpenMode::kReadWrite);
    ASSERT_TRUE(again);
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(contents(*again), std::string("\0\0\0\0t", 5));
    // Created again, it is empty.
    EXPECT_EQ(host_->create(kDriveQ, "DATA", mode, 0x20)->size(), 0u);
    // The handle opened before sees the new size, so creating again empties the same file and does
    // not put another in its place.
    EXPECT_EQ(again->size(), 0u);
  }
  // The one in memory took nothing of the directory.
  EXPECT_EQ(host_names(), std::vector<std::string>{"data"});
}

TEST_F(PosixHostTest, BreaksAreRecordedUntilTheyAreIgnored) {
  EXPECT_FALSE(host_->break_pending());
  // By default each of these signals would end the process. raise returns after the handler has
  // run, so the break can be checked at once.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ::raise(signal_number);
    EXPECT_TRUE(host_->break_pending()) << signal_number;
    host_->clear_break();
    EXPECT_FALSE(host_->break_pending());
  }
  ::raise(SIGPIPE);  // ignored: the process goes on
  ::raise(SIGINT);
  // The SIGINT raised just before was not cleared, so this call also has to hide a break that is
  // already recorded.
  host_->ignore_breaks();
  EXPECT_FALSE(host_->break_pending());
  host_->clear_break();
}

}  // namespace
}  // namespace zop::host

namespace zop::host {
namespace {

TEST_F(PosixHostTest, ScansSeeTheHostsOwnChangesAndChangesMadeOutsideIt) {
  write_file("a", "");
  EXPECT_EQ(found_names(), (std::vector<std::string>{"A          "}));
  // Changes made through the host must show in the next scan, even though the same directory was
  // scanned just before.
  ASSERT_TRUE(host_->create(kDriveQ, "B", CreateMode::kTruncate, 0x20));
  ASSERT_TRUE(host_->make_directory(kDriveQ, "D"));
  ASSERT_TRUE(host_->rename(kDriveQ, "A", "C"));
  EXPECT_EQ(found_names(), (std::vector<std::string>{"B          ", "C          ", "D          "}));
  ASSERT_TRUE(host_->remove(kDriveQ, "B"));
  // These two changes go straight to the file system, so the host cannot rely on a listing it has
  // kept and updated by itself.
  write_file("E", "");
  fs::remove(path("c"));
  EXPECT_EQ(found_names(), (std::vector<std::string>{"D          ", "E          "}));
  EXPECT_TRUE(host_->open(kDriveQ, "E", OpenMode::kRead));
}

}  // namespace
}  // namespace zop::host
