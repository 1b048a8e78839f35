// The kept views of directories: the host's own changes go into them, and a
// directory changed from outside is read again.
#include "host/directory_index.h"

#include <fcntl.h>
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

}  // namespace
}  // namespace zop::host
