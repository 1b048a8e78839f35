// The kept views of directories: the host's own changes go into them, and a
// directory changed from outside is read again.
#include "host/directory_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/temp_tree.h"

namespace zop::host {
namespace {

class DirectoryIndexTest : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    fd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    TempTree::TearDown();
  }
  int fd_ = -1;
  // Views count as settled at once, so that only the times decide.
  DirectoryIndex index_{-1};
};

TEST_F(DirectoryIndexTest, TakesTheHostsOwnChangesWithoutReadingAgain) {
  write_file("old", "");
  EXPECT_TRUE(index_.spelling(fd_, *parse_dos_name("OLD")));
  write_file("new", "");
  index_.added(fd_, "new");
  ::unlink(path("old").c_str());
  index_.removed(fd_, "old");
  EXPECT_TRUE(index_.spelling(fd_, *parse_dos_name("NEW")));
  EXPECT_FALSE(index_.spelling(fd_, *parse_dos_name("OLD")));
}

TEST_F(DirectoryIndexTest, ReadsADirectoryChangedFromOutsideAgain) {
  write_file("a", "");
  EXPECT_FALSE(index_.spelling(fd_, *parse_dos_name("B")));
  write_file("b", "");
  EXPECT_TRUE(index_.spelling(fd_, *parse_dos_name("B")));
}

// A directory made just before it is first read is not settled; files this
// process creates in it one after another, each looked up before the next,
// must not have it listed again for every one.
TEST_F(DirectoryIndexTest, ADirectoryChangedOnlyHereIsNotReadAgainAtEveryUse) {
  DirectoryIndex index;  // settled only by the clock
  ASSERT_EQ(::mkdir(path("out").c_str(), 0755), 0);
  const int out = ::open(path("out").c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(out, 0);
  EXPECT_FALSE(index.spelling(out, *parse_dos_name("F0")));
  for (int i = 0; i < 200; ++i) {
    const std::string name = "f" + std::to_string(i);
    write_file("out/" + name, "");
    index.added(out, name);
    EXPECT_TRUE(index.spelling(out, *parse_dos_name("F" + std::to_string(i))));
  }
  EXPECT_LE(index.reads(), 2u);
  ::close(out);
}

}  // namespace
}  // namespace zop::host
