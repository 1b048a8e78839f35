#include "catalogue/prefix_writer.h"

#include <gtest/gtest.h>

namespace zop::catalogue {
namespace {

TEST(PrefixWriter, WritesAPathAgainOnlyWhenAnotherPathCameBetween) {
  PrefixWriter writer(false);
  EXPECT_EQ(writer.prefix_for_new_entry(0, "SUB\\").bytes, "SUB\\");
  NewEntryPrefix same = writer.prefix_for_new_entry(0, "SUB\\");
  EXPECT_EQ(same.bytes, "");
  EXPECT_TRUE(same.current_path_flag);
  // A file without path writes nothing and gets no flag...
  NewEntryPrefix base = writer.prefix_for_new_entry(0, "");
  EXPECT_EQ(base.bytes, "");
  EXPECT_FALSE(base.current_path_flag);
  // ...but the next file with the old path writes it again.
  EXPECT_EQ(writer.prefix_for_new_entry(0, "SUB\\").bytes, "SUB\\");
  // So does a file after one that a condition skipped.
  writer.consider(0, "OTHER\\");
  EXPECT_EQ(writer.prefix_for_new_entry(0, "SUB\\").bytes, "SUB\\");
}

TEST(PrefixWriter, FullPathModeWritesTheDriveBeforeEveryPathAndOnEachDriveChange) {
  PrefixWriter writer(true);
  EXPECT_EQ(writer.prefix_for_new_entry(3, "\\DOC\\").bytes, "C:\\DOC\\");
  EXPECT_EQ(writer.prefix_for_new_entry(3, "\\DOC\\").bytes, "");
  // A drive prefix clears the reader's path, so the path follows it even
  // when it is the same.
  EXPECT_EQ(writer.prefix_for_new_entry(1, "\\DOC\\").bytes, "A:\\DOC\\");
  NewEntryPrefix drive_only = writer.prefix_for_new_entry(2, "");
  EXPECT_EQ(drive_only.bytes, "B:");
  EXPECT_TRUE(drive_only.current_path_flag);
}

TEST(PrefixWriter, CarriedEntriesRepeatAPathOnlyWhenItDiffersFromTheLastWritten) {
  PrefixWriter writer(false);
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 0, "SUB\\"), "SUB\\");
  // An entry without flag 0x80 leaves the reader's path alone...
  EXPECT_EQ(writer.prefix_for_carried_entry(false, 0, ""), "");
  // ...so the next entry of SUB\ needs no prefix.
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 0, "SUB\\"), "");
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 0, "SUB\\", /*removing_path=*/true), "");
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 0, "LIB\\"), "LIB\\");
  // The first added file compares with the last path carried over.
  EXPECT_EQ(writer.prefix_for_new_entry(0, "LIB\\").bytes, "");
  EXPECT_EQ(writer.last_path_written(), "LIB\\");
}

TEST(PrefixWriter, CarriedEntriesInFullPathModeRepeatTheDriveWhenItChanges) {
  PrefixWriter writer(true);
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 3, "\\A\\"), "C:\\A\\");
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 3, "\\A\\"), "");
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 4, "\\A\\"), "D:\\A\\");
  EXPECT_EQ(writer.prefix_for_carried_entry(true, 4, "\\B\\"), "D:\\B\\");
}

}  // namespace
}  // namespace zop::catalogue
