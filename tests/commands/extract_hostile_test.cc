// Archives made to write outside the directory they are extracted in. Each
// entry says what it tries; none may create anything outside the base
// directory, and every refused one is named on a line of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_fixture.h"

namespace zop::fixtures {
namespace {

namespace fs = std::filesystem;

// Builds archives whose entries carry awkward paths or raw names, runs X from the directory "base"
// of a sandbox, and then looks at the output, the files and the links. The first test sets up an
// outside directory and two links into it before the run, and mixes refused entries with good ones
// to show that a refusal doesn't end the run. The second extracts one path from the root twice,
// without and with -hf, and compares where the file lands.
constexpr uint8_t kInPath = 0xA0;  // archive attribute and the current-path flag
const std::string kRefused = "Unsafe path or name, not extracted: ";
const std::string kLinkRefused = "Symbolic link in the way, not extracted: ";

// An entry's bytes with its 11-byte name replaced as it is, control bytes included.
std::string with_raw_name(std::string entry_bytes, size_t header_offset, std::string_view eleven) {
  // The new name must be 11 bytes long as well, or everything after it in the entry would shift.
  entry_bytes.replace(header_offset, 11, eleven);
  return entry_bytes;
}

// Everything outside "base/" as it was before the run.
void expect_outside_untouched(const CliResult& result) {
  for (const auto& [path, bytes] : result.files) {
    // A search backwards from position 0 can match only at the start, so this tests for the prefix
    // "base/".
    if (path.rfind("base/", 0) == 0) continue;
    EXPECT_EQ(path, "outside/target.txt");
    EXPECT_EQ(bytes, "precious");
  }
  for (const std::string& directory : result.directories) {
    EXPECT_TRUE(directory == "base" || directory == "outside" || directory.rfind("base/", 0) == 0)
        << directory;
  }
}

TEST(ExtractHostile, NothingIsWrittenOutsideTheBaseDirectory) {
  CliSandbox sandbox;
  sandbox.write_file("outside/target.txt", "precious");
  sandbox.make_directory("base");
  // The links are made after their targets, one to a directory and one to a file. IN.TXT has to
  // pass through the first; LINK.TXT has the name of the second.
  fs::create_directory_symlink(sandbox.root() + "/outside", sandbox.root() + "/base/sub");
  fs::create_symlink(sandbox.root() + "/outside/target.txt", sandbox.root() + "/base/link.txt");
  // The archive is the entries' bytes one after the other. The name is at offset 0 of an entry,
  // and the explicit length of 11 keeps a NUL inside it.
  const std::string archive =
      entry("EVIL.TXT").path("..\\..\\").flags(kInPath).data("evil").bytes() +
      with_raw_name(entry("X").data("slash").bytes(), 0, std::string("A/B     TXT", 11)) +
      with_raw_name(entry("X").data("nul").bytes(), 0, std::string("A\0B     TXT", 11)) +
      with_raw_name(entry("X").data("escape").bytes(), 0, std::string("\x1b[2J    TXT", 11)) +
      with_raw_name(entry("X").data("dots").bytes(), 0, std::string("..         ", 11)) +
      entry("DOT.TXT").path(".\\").flags(kInPath).data("dot").bytes() +
      entry("ROOT.TXT").path("\\TMP\\").flags(kInPath).data("root").bytes() +
      entry("IN.TXT").path("SUB\\").flags(kInPath).data("through").bytes() +
      entry("LINK.TXT").data("link").bytes() +
      entry("FULL.TXT").path("NAME0001.EXT\\").flags(kInPath).data("fine").bytes();
  sandbox.write_file("base/ARC.ZOP", archive);
  CliRun run;
  // With -o the existing link.txt raises no overwrite question, so the run needs no input.
  run.arguments = {"x", "-o", "arc"};
  run.working_directory = "base";
  CliResult result = sandbox.run(run);
  // Control bytes are shown as "?", so neither the NUL nor the escape reaches the screen. The
  // count of 10 takes in the seven refused entries as well as the three extracted ones.
  EXPECT_EQ(result.output,
            kBanner + processing() + kRefused + "..\\..\\EVIL.TXT\r\n" + kRefused + "A/B.TXT\r\n" +
                kRefused + "A?B.TXT\r\n" + kRefused + "?[2J.TXT\r\n" + kRefused + "..\r\n" +
                kRefused + ".\\DOT.TXT\r\n" + creating_directory("TMP") + "Extracting TMP\\" +
                field("ROOT.TXT") + "4\tOK\r\n" + kLinkRefused + "SUB\\IN.TXT\r\n" + "Extracting " +
                field("LINK.TXT") + "4\tOK\r\n" + creating_directory("NAME0001.EXT") +
                "Extracting NAME0001.EXT\\" + field("FULL.TXT") + "4\tOK\r\n" + file_count(10));
  expect_outside_untouched(result);
  EXPECT_EQ(result.files.at("base/tmp/root.txt"), "root");
  EXPECT_EQ(result.files.at("base/name0001.ext/full.txt"), "fine");
  // The link to a file was replaced by a regular file and not written through, while the link to a
  // directory is left as it was and its entry refused.
  EXPECT_FALSE(fs::is_symlink(sandbox.root() + "/base/link.txt"));
  EXPECT_EQ(result.files.at("base/link.txt"), "link");
  EXPECT_TRUE(fs::is_symlink(sandbox.root() + "/base/sub"));
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ExtractHostile, APathFromTheRootIsFollowedOnlyInFullPathMode) {
  CliSandbox sandbox;
  sandbox.make_directory("base");
  sandbox.make_directory("drive_d");
  sandbox.write_file(
      "base/ARC.ZOP",
      build_archive({entry("ABS.TXT").drive(4).path("\\OUT\\").flags(kInPath).data("absolute")}));
  CliRun run;
  run.working_directory = "base";
  // Drive 4 of the entry is D, which this variable maps to a directory in the sandbox, so even the
  // full path stays inside it.
  run.environment = {{"ZOP_DRIVE_D", sandbox.root() + "/drive_d"}};
  run.arguments = {"x", "arc"};
  CliResult relative = sandbox.run(run);
  EXPECT_EQ(relative.files.at("base/out/abs.txt"), "absolute");
  EXPECT_EQ(relative.files.count("drive_d/out/abs.txt"), 0u);
  // Dropping the leading backslash is no failure: the file goes below "base" and the status is 0.
  EXPECT_EQ(relative.exit_status, 0);

  // The file of the first run is still in base/out, but this run writes elsewhere and so meets no
  // overwrite question.
  run.arguments = {"x", "-hf", "arc"};
  CliResult full = sandbox.run(run);
  EXPECT_EQ(full.files.at("drive_d/out/abs.txt"), "absolute");
  EXPECT_EQ(full.exit_status, 0);
}

}  // namespace
}  // namespace zop::fixtures
