// The add family over host trees that hold more than DOS names: what the
// scan passes over and how it says so, typed names without a DOS form, and
// paths and directories typed as users of the host type them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

// A socket file at `path`, left behind by a listener that is gone.
void make_socket(const std::string& path) {
  // Binding creates the socket file and closing the descriptor does not remove it, so the path
  // stays behind as a socket with nobody listening, which is what the scan has to meet.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The bound is strict because the copy below takes the terminating NUL as well. sun_path is a
  // small fixed array, so a sandbox root with a very long path fails here instead of overrunning
  // it.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Plants one example of each reason for passing a name over, beside three files that can be added.
// abc.txt and ABC.TXT need a host file system that tells case apart; on another the second write
// would replace the first and the clash would vanish.
TEST(AddHostNames, EveryNameTheScanPassesOverIsNamedOnALineOfItsOwnAndCounted) {
  CliSandbox sandbox;
  sandbox.write_file("a.c", "alpha");
  sandbox.write_file("Long name.c", "long");
  sandbox.write_file("abc.txt", "lower");
  sandbox.write_file("ABC.TXT", "upper");
  sandbox.write_file("\xc4\x81.txt", "a macron: outside code page 437");
  sandbox.write_file("sub/b.c", "bravo!");
  sandbox.write_file("Long dir/x.c", "x");
  sandbox.write_file("Long dir/y.c", "y");
  sandbox.write_file("Long dir/deep/z.c", "z");
  // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the run.
  // The scan has to recognise it by its type.
  ASSERT_EQ(::mkfifo((sandbox.root() + "/pipe").c_str(), 0600), 0);
  make_socket(sandbox.root() + "/sock");
  std::filesystem::create_symlink("nowhere", sandbox.root() + "/dead");

  CliResult result = sandbox.run({"a", "-r", "-m0", "arc"});
  // Files come before directories, each group in byte order of the host names: A, L, d, p, s, then
  // 0xc4. The six files are the six lines without a backslash. Long dir is named once and its
  // contents are only counted: x.c, y.c and deep/z.c make 3 files, deep makes 1 directory.
  EXPECT_EQ(result.output,
            kBanner + "\r\n" +
                "  Same DOS name as abc.txt, passed over: ABC.TXT\r\n"
                "  No DOS name, passed over: Long name.c\r\n"
                "  Link to nothing, passed over: dead\r\n"
                "  FIFO, passed over: pipe\r\n"
                "  Socket, passed over: sock\r\n"
                "  No DOS name, passed over: \xc4\x81.txt\r\n"
                "  No DOS name, passed over: Long dir\\\r\n"
                "  Passed over: 6 files and 1 directory holding 3 files and 1 directory\r\n" +
                creating() + stored_line("", "A.C", 5, true) +
                stored_line("", "ABC.TXT", 5, false) + stored_line("SUB\\", "B.C", 6, false) +
                file_count(3));
  // Passing something over gives status 1 although the archive was made with three files.
  EXPECT_EQ(result.exit_status, 1);

  // What the patterns do not take is not named; an exclusion names nothing.
  CliResult c_files = sandbox.run({"a", "-m0", "arc2", "*.c", "-x*.c"});
  // The pattern takes a.c and Long name.c, and the exclusion then removes a.c without a word. Long
  // name.c is still reported, so the status is 1 even with nothing left to add.
  EXPECT_EQ(c_files.output, kBanner + "\r\n  No DOS name, passed over: Long name.c\r\n" +
                                "  Passed over: 1 file\r\n\r\nNothing to do!\r\n");
  EXPECT_EQ(c_files.exit_status, 1);
  // A scan that passes nothing over says nothing and ends with status 0.
  CliResult plain = sandbox.run({"a", "-m0", "arc3", "sub\\*.*"});
  // The heading is spelled out because creating() has ARC.ZOP fixed in its text.
  EXPECT_EQ(plain.output, kBanner + "\r\nCreating archive: " + field("ARC3.ZOP") + "\r\n" +
                              stored_line("SUB\\", "B.C", 6, true) + file_count(1));
  EXPECT_EQ(plain.exit_status, 0);
}

TEST(AddHostNames, ATypedNameWithoutDosFormIsReportedByTheNameTyped) {
  CliSandbox sandbox;
  sandbox.write_file("verylongname.txt", "long");
  sandbox.write_file("sub/Another Long.Name", "long");
  sandbox.write_file("a.c", "alpha");
  sandbox.make_directory("empty");
  CliResult result = sandbox.run({"a", "-m0", "arc", "VeryLongName.txt", "missing_long_name.txt",
                                  "sub/another", "empty/", "a.c", "nothere.c"});
  // Messages follow the order of the arguments. A long name is matched without regard to case and
  // shown in the host's spelling, while one that matches nothing is shown as typed. SUB\ANOTHER is
  // a valid DOS name, so it does not reach "Another Long.Name", and "empty/" stands for EMPTY\*.*.
  // The closing count covers the one file passed over, not the four that were not found.
  EXPECT_EQ(result.output, kBanner + "\r\n  No DOS name, passed over: verylongname.txt\r\n" +
                               "  Can't find file missing_long_name.txt\r\n" +
                               // 8.3 names typed are reported as before.
                               "  Can't find file SUB\\" + field("ANOTHER") + "\r\n" +
                               "  Can't find file EMPTY\\" + field("*.*") + "\r\n" +
                               "  Can't find file " + field("NOTHERE.C") + "\r\n" +
                               "  Passed over: 1 file\r\n" + creating() +
                               stored_line("", "A.C", 5, true) + file_count(1));
  EXPECT_EQ(result.exit_status, 1);
  // The implicit "*.*" that finds nothing, as before.
  CliRun nothing;
  nothing.arguments = {"a", "arc"};
  nothing.working_directory = "empty";
  // No blank line follows the banner here: the leading line break comes with a notice about a
  // passed-over name, not with "Can't find file".
  EXPECT_EQ(sandbox.run(nothing).output,
            kBanner + "  Can't find file " + field("*.*") + "\r\n\r\nNothing to do!\r\n");
}

TEST(AddHostNames, OneDirectoryByEverySpellingOfItsPath) {
  CliSandbox sandbox;
  sandbox.write_file("p.txt", "p");
  sandbox.write_file("q.txt", "q");
  sandbox.write_file("x/b.txt", "b");
  sandbox.write_file("x/c.txt", "c");
  sandbox.write_file("x/d.txt", "d");
  CliResult here = sandbox.run({"a", "-m0", "arc", "./p.txt", "q.txt"});
  EXPECT_EQ(here.output, kBanner + creating() + stored_line("", "P.TXT", 1, true) +
                             stored_line("", "Q.TXT", 1, false) + file_count(2));
  EXPECT_EQ(here.exit_status, 0);
  CliResult below = sandbox.run({"a", "-m0", "arc2", "x/b.txt", "./x/c.txt", "x/../x/d.txt"});
  EXPECT_EQ(below.exit_status, 0);
  EXPECT_EQ(entry_names(below, "arc2.zop"),
            (std::vector<std::string>{"X\\B       TXT", "X\\C       TXT", "X\\D       TXT"}));
}

TEST(AddHostNames, ADirectoryNamedWithoutSeparatorStandsForItsFiles) {
  CliSandbox sandbox;
  sandbox.write_file("linux/a.h", "a");
  sandbox.write_file("linux/b.h", "b");
  sandbox.write_file("linux/sub/c.h", "c");
  sandbox.write_file("src/lib/f.c", "f");
  sandbox.write_file("makefile", "a file of that name is the file");
  // Without -r, linux gives a.h and b.h but not sub/c.h.
  EXPECT_EQ(entry_names(sandbox.run({"a", "-m0", "arc", "linux", "src/lib", "makefile"})),
            (std::vector<std::string>{"LINUX\\A       H  ", "LINUX\\B       H  ",
                                      "SRC\\LIB\\F       C  ", "MAKEFILE   "}));
  // With -r the directory's tree, as -s takes the tree of a path.
  EXPECT_EQ(entry_names(sandbox.run({"a", "-m0", "-r", "arc2", "linux"}), "arc2.zop"),
            (std::vector<std::string>{"LINUX\\A       H  ", "LINUX\\B       H  ",
                                      "LINUX\\SUB\\C       H  "}));
  // A pattern never names a directory.
  CliResult pattern = sandbox.run({"a", "-m0", "arc3", "lin*"});
  EXPECT_EQ(pattern.output,
            kBanner + "  Can't find file " + field("LIN*") + "\r\n\r\nNothing to do!\r\n");
}

TEST(AddHostNames, WithHdLongNamesGetAliasesThatClashWithNothing) {
  CliSandbox sandbox;
  sandbox.write_file("longfile one.txt", "one");
  sandbox.write_file("longfile two.txt", "two");
  sandbox.write_file("longfi~1.txt", "a real name of that form");
  sandbox.write_file("Long directory/inner file.c", "inner");
  sandbox.write_file("short.c", "short");
  const std::string aliases =
      "\r\n  longfile one.txt as LONGFI~2.TXT\r\n"
      "  longfile two.txt as LONGFI~3.TXT\r\n"
      "  Long directory\\ as LONGDI~1\\\r\n"
      "  LONGDI~1\\inner file.c as INNERF~1.C\r\n";
  CliResult added = sandbox.run({"a", "-hd", "-r", "-m0", "arc"});
  // The real longfi~1.txt keeps its name, so the two long names start at ~2. Its length of 24
  // shows which file stands under LONGFI~1.TXT. Spaces are dropped before the first six characters
  // are taken: "inner file" becomes INNERF. The notice for a file inside an aliased directory
  // already shows the directory by its alias.
  EXPECT_EQ(added.output,
            kBanner + aliases + creating() + stored_line("", "LONGFI~1.TXT", 24, true) +
                stored_line("", "LONGFI~2.TXT", 3, false) +
                stored_line("", "LONGFI~3.TXT", 3, false) + stored_line("", "SHORT.C", 5, false) +
                stored_line("LONGDI~1\\", "INNERF~1.C", 5, false) + file_count(5));
  EXPECT_EQ(added.exit_status, 0);
  // The same listing gives the same aliases; without -hd nothing changes.
  CliResult again = sandbox.run({"a", "-hd", "-r", "-m0", "arc2"});
  // Only the banner and the alias lines are compared, since the text after them names a different
  // archive.
  EXPECT_EQ(again.output.substr(0, kBanner.size() + aliases.size()), kBanner + aliases);
  CliResult plain = sandbox.run({"a", "-r", "-m0", "arc3", "*.c"});
  // The directory is reported although the pattern is *.c, while the long .txt names, which the
  // pattern does not take, are left out.
  EXPECT_EQ(plain.output, kBanner + "\r\n  No DOS name, passed over: Long directory\\\r\n" +
                              "  Passed over: 1 directory holding 1 file\r\n" +
                              "\r\nCreating archive: " + field("ARC3.ZOP") + "\r\n" +
                              stored_line("", "SHORT.C", 5, true) + file_count(1));
  // Extracted, an alias is a name of its own.
  sandbox.make_directory("out");
  CliRun extract;
  extract.arguments = {"x", "../arc"};
  extract.working_directory = "out";
  CliResult extracted = sandbox.run(extract);
  EXPECT_EQ(extracted.exit_status, 0);
  // Extraction writes the names in lower case, and the alias is not turned back into the long
  // name.
  EXPECT_EQ(extracted.files.at("out/longfi~2.txt"), "one");
  EXPECT_EQ(extracted.files.at("out/longdi~1/innerf~1.c"), "inner");
}

TEST(AddHostNames, TheKeptListOfHdSaysWhichHostFileEachAliasStandsFor) {
  CliSandbox sandbox;
  sandbox.write_file("a.c", "alpha");
  sandbox.write_file("Long directory/inner file.c", "inner");
  sandbox.write_file("Long directory/in.c", "in");
  const std::string long_tail(150, 'x');  // a line longer than a list read
  sandbox.write_file(long_tail + ".c", "long");
  CliResult kept = sandbox.run({"a", "-hd", "-r", "-m0", "arc", "-fkeep.lst"});
  EXPECT_EQ(kept.exit_status, 0);
  // A line gets a second column, the host path, only where some part of the path has an alias. A.C
  // has none; IN.C has one because of its directory, although its own name is unchanged. The line
  // of the long name is 10 + 4 + 152 characters and a line end, 168 in all.
  EXPECT_EQ(kept.files.at("keep.lst"),
            "A.C    \r\n"
            "XXXXXX~1.C    " +
                long_tail +
                ".c\r\n"
                "LONGDI~1\\IN.C    Long directory\\IN.C\r\n"
                "LONGDI~1\\INNERF~1.C    Long directory\\inner file.c\r\n");
  // Read back with -hd, the list names the same files; the aliases come
  // from the same listing.
  CliResult again = sandbox.run({"a", "-hd", "-m0", "arc2", "-ukeep.lst"});
  EXPECT_EQ(again.exit_status, 0);
  EXPECT_EQ(entry_names(again, "arc2.zop"), entry_names(kept));
  // Guards the comparison above, which two empty archives would also pass.
  EXPECT_EQ(entry_names(kept).size(), 4u);
}

TEST(AddHostNames, WithHdATypedLongNameIsTheFileOrDirectoryOfItsAlias) {
  CliSandbox sandbox;
  sandbox.write_file("verylongname.txt", "long");
  sandbox.write_file("Long_Directory/inner.c", "inner");
  CliResult result = sandbox.run({"a", "-hd", "-m0", "arc", "VeryLongName.txt", "long_directory"});
  // An underscore is valid in a DOS name and stays, giving LONG_D~1, where the space of "Long
  // directory" is dropped. The directory typed without a separator still stands for its files.
  EXPECT_EQ(result.output, kBanner + "\r\n  verylongname.txt as VERYLO~1.TXT\r\n" +
                               "  Long_Directory\\ as LONG_D~1\\\r\n" + creating() +
                               stored_line("", "VERYLO~1.TXT", 4, true) +
                               stored_line("LONG_D~1\\", "INNER.C", 5, false) + file_count(2));
  EXPECT_EQ(result.exit_status, 0);
}

TEST(AddHostNames, WithHdTheSecondHostNameOfADosNameGetsAnAlias) {
  CliSandbox sandbox;
  sandbox.write_file("abc.txt", "lower");
  sandbox.write_file("ABC.TXT", "upper");
  CliResult result = sandbox.run({"a", "-hd", "-m0", "arc"});
  // abc.txt keeps the plain name, and the other gets an alias from its whole stem, which is
  // shorter than six characters.
  EXPECT_EQ(result.output, kBanner + "\r\n  ABC.TXT as ABC~1.TXT\r\n" + creating() +
                               stored_line("", "ABC.TXT", 5, true) +
                               stored_line("", "ABC~1.TXT", 5, false) + file_count(2));
  EXPECT_EQ(result.exit_status, 0);
  // Both files are 5 bytes long, so the output cannot show which got the alias; the contents do.
  // With -m0 the data is stored as it is and needs no decoding.
  ArchiveContents contents = read_archive(result.files.at("arc.zop"));
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[0].data, "lower");
  EXPECT_EQ(contents.entries[1].data, "upper");
}

}  // namespace
}  // namespace zop::fixtures
