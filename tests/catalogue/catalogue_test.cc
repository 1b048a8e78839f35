// The run-level catalogue over the in-memory host: rewriting an archive by
// carrying its entries over (plain, garble-toggle and path-removal modes),
// the archive's date after a rewrite, marks written in place in the list
// file, and the add family's look-up of old entries in the list.
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/command_run.h"
#include "startup/command_table.h"
#include "startup/help_text.h"
#include "startup/run_zop.h"
#include "support/archive_builder.h"
#include "support/memory_host.h"

namespace zop::catalogue {
namespace {

using fixtures::build_archive;
using fixtures::entry;
using fixtures::TestEntry;

// Flags of an entry that lies in a directory. With path() the entry carries a prefix of its own;
// without one it takes the path of the entries before it, as C.C does in the first test.
constexpr uint8_t kInSub = format::kFlagArchive | format::kFlagCurrentPath;

// The handler in kTable is a plain function and cannot hold a test's captures, so the body reaches
// it through this static slot. run_with fills it before each run, which means two runs must not
// overlap.
std::function<void(commands::CommandRun&)>& command_body() {
  static std::function<void(commands::CommandRun&)> body;
  return body;
}

// Calls the body stored last. An empty std::function would throw std::bad_function_call, so the
// table is of use only after run_with has filled the slot.
void run_command_body(commands::CommandRun& run) { command_body()(run); }

const std::vector<startup::CommandEntry> kTable = {{'D', run_command_body}};

// What a test can judge after a run: the exit status, the text printed by this run alone, and the
// bytes of ARC.ZOP, or "(none)" when the host has no such file.
struct Outcome {
  int status;
  std::string output;
  std::string archive;
};

// Runs "d <arguments> arc" with the given body as the command's handler.
Outcome run_with(fixtures::MemoryHost& host, const std::string& archive,
                 std::function<void(commands::CommandRun&)> body,
                 std::vector<std::string> arguments = {}) {
  // The stamp is time first, then date. The archive is put in place anew for each run, so a test
  // may call this twice on one host with different bytes.
  host.add_file(0, "ARC.ZOP", archive, host::kAttrArchive, {0x1234, 0x2E21});
  command_body() = std::move(body);
  // Options end up between the command and the archive name: {"-hf"} becomes d -hf arc.
  arguments.insert(arguments.begin(), "d");
  arguments.push_back("arc");
  // Drops what an earlier run on the same host printed, so that the output checked belongs to this
  // run.
  host.clear_output();
  int status = startup::run_zop(host, arguments, kTable);
  return {status, host.output(), host.contents(0, "ARC.ZOP").value_or("(none)")};
}

// The modify family's loop: every entry carried over in the mode the
// function gives it, or dropped when it gives none.
using ModeOf = std::function<std::optional<CarryMode>(const format::EntryHeader&)>;

// Runs a whole rewrite as the body of the command. mode_of sees each header before its entry is
// carried; returning nullopt drops the entry.
Outcome rewrite(fixtures::MemoryHost& host, const std::string& archive, ModeOf mode_of,
                std::vector<std::string> arguments = {}) {
  return run_with(
      host, archive,
      [&](commands::CommandRun& run) {
        Catalogue catalogue(run.catalogue_context());
        catalogue.open_archive();
        // Opened before the loop because carry_entry_over writes while the walk is still reading.
        run.files.open_archive_for_writing();
        // Any result but kEntry ends the loop, so a header that cannot be followed stops the
        // rewrite just as the end of the archive does.
        while (catalogue.read_next_entry() == EntryRead::kEntry) {
          if (std::optional<CarryMode> mode = mode_of(catalogue.header())) {
            catalogue.carry_entry_over(*mode);
          }
        }
        // Comes after the last read. The tests look at the archive's length and date once this has
        // run; a body that left it out would not have completed the rewrite.
        catalogue.finish_rewrite();
      },
      std::move(arguments));
}

bool named(const format::EntryHeader& header, std::string_view name) {
  return header.name == fixtures::dos_name(name);
}

TEST(CatalogueRewrite, CarryingEveryEntryOverKeepsTheArchiveAndCutsWhatFollowsABadSize) {
  std::string archive = build_archive({
      entry("A.C").path("SUB\\").flags(kInSub).data("aa"),
      entry("B.C").data("b"),
      entry("C.C").flags(kInSub).data("ccc"),  // still in SUB\ after B.C
      entry("D.C").path("SUB\\DEEP\\").flags(kInSub),
  });
  fixtures::MemoryHost host;
  auto plain = [](const format::EntryHeader&) { return CarryMode::kPlain; };
  Outcome kept = rewrite(host, archive, plain);
  EXPECT_EQ(kept.archive, archive);
  EXPECT_EQ(kept.status, 0);

  // A size of 27 is one byte less than the 28-byte header, so there is no next entry to step to.
  // The walk ends at X.C, and both it and the bytes after it are gone, while the four entries
  // before it stay byte for byte.
  Outcome cut =
      rewrite(host, archive + build_archive({entry("X.C").entry_size(27)}) + "rest", plain);
  EXPECT_EQ(cut.archive, archive);
}

TEST(CatalogueRewrite, APrefixIsWrittenAgainOnlyWhereThePathDiffersFromTheLastWritten) {
  fixtures::MemoryHost host;
  // The repeated SUB\ prefix of B.C goes; dropping C.C, the first of the
  // OTHER\ group, moves its prefix to D.C.
  std::string archive = build_archive({
      entry("A.C").path("SUB\\").flags(kInSub).data("a"),
      entry("B.C").path("SUB\\").flags(kInSub).data("b"),
      entry("C.C").path("OTHER\\").flags(kInSub).data("c"),
      entry("D.C").flags(kInSub).data("d"),
  });
  Outcome result = rewrite(host, archive, [](const format::EntryHeader& header) {
    return named(header, "C.C") ? std::nullopt : std::optional(CarryMode::kPlain);
  });
  EXPECT_EQ(result.archive, build_archive({
                                entry("A.C").path("SUB\\").flags(kInSub).data("a"),
                                entry("B.C").flags(kInSub).data("b"),
                                entry("D.C").path("OTHER\\").flags(kInSub).data("d"),
                            }));
}

TEST(CatalogueRewrite, AFullPathRewriteInPlaceNeverWritesMoreThanItRead) {
  // Full-path mode writes a drive prefix before every path; an archive made
  // without it has none, and there is no room for one in place.
  fixtures::MemoryHost host;
  TestEntry a = entry("A.C").path("SUB\\").flags(kInSub).data("aaaa");
  TestEntry b = entry("B.C").flags(kInSub).data("b");
  std::string archive = build_archive({a, b});
  auto plain = [](const format::EntryHeader&) { return CarryMode::kPlain; };
  // With no entry dropped, the write position has no lead over the read position, so a longer
  // prefix would overwrite bytes not yet read. The archive has to come out unchanged.
  EXPECT_EQ(rewrite(host, archive, plain, {"-hf"}).archive, archive);
  // Where an entry before was dropped, the drive prefix fits and is written.
  Outcome dropped =
      rewrite(host, build_archive({entry("X.C"), a, b}),
              [](const format::EntryHeader& header) {
                return named(header, "X.C") ? std::nullopt : std::optional(CarryMode::kPlain);
              },
              {"-hf"});
  // X.C has no data, so dropping it frees its 28-byte header, which is room enough for the drive.
  // B.C lies in the same directory and still needs no prefix.
  EXPECT_EQ(dropped.archive,
            build_archive({entry("A.C").drive(0).path("SUB\\").flags(kInSub).data("aaaa"), b}));
}

TEST(CatalogueRewrite, PathRemovalClearsTheFlagAndTheNextEntryOfTheGroupGetsThePrefix) {
  fixtures::MemoryHost host;
  std::string archive = build_archive({
      entry("A.C").path("SUB\\").flags(kInSub).data("a"),
      entry("B.C").flags(kInSub).data("b"),
  });
  Outcome result = rewrite(host, archive, [](const format::EntryHeader& header) {
    return named(header, "A.C") ? CarryMode::kRemovePath : CarryMode::kPlain;
  });
  EXPECT_EQ(result.archive, build_archive({
                                entry("A.C").flags(format::kFlagArchive).data("a"),
                                entry("B.C").path("SUB\\").flags(kInSub).data("b"),
                            }));
  // 17 is the name padded to 13 characters plus two line ends of 2 each. As this is the very end
  // of the output, B.C, carried plainly, is not reported after it.
  EXPECT_EQ(result.output.substr(result.output.size() - 17), "A.C          \r\n\r\n");
}

TEST(CatalogueRewrite, GarbleToggleFlipsTheFlagAndTwiceGivesTheArchiveBack) {
  fixtures::MemoryHost host;
  TestEntry a = entry("A.C").data("some data to hide");
  std::string archive = build_archive({a, entry("B.C").data("kept")});
  auto toggle_a = [](const format::EntryHeader& header) {
    return named(header, "A.C") ? CarryMode::kToggleGarble : CarryMode::kPlain;
  };
  Outcome once = rewrite(host, archive, toggle_a, {"-gSecret"});
  // Garbling keeps the length. This is an ASSERT because the offsets used below mean nothing if
  // the size has changed.
  ASSERT_EQ(once.archive.size(), archive.size());
  // A.C has no prefix, so its header starts at byte 0 and the flags offset can be used directly.
  EXPECT_EQ(static_cast<uint8_t>(once.archive[format::kFlagsOffset]),
            format::kFlagArchive | format::kFlagGarbled);
  EXPECT_NE(once.archive.substr(format::kHeaderSize, 17), "some data to hide");
  // Past the 17 data bytes of A.C everything belongs to B.C, which must not be touched by the
  // toggle.
  EXPECT_EQ(once.archive.substr(format::kHeaderSize + 17),
            archive.substr(format::kHeaderSize + 17));
  EXPECT_NE(once.output.find("A.C          was garbled\r\n"), std::string::npos);

  // The second run starts from the garbled bytes with the same password, so both the data and the
  // flag return to what they were.
  Outcome twice = rewrite(host, once.archive, toggle_a, {"-gSecret"});
  EXPECT_EQ(twice.archive, archive);
  EXPECT_NE(twice.output.find("A.C          was ungarbled (if the password was correct)\r\n"),
            std::string::npos);
}

TEST(CatalogueRewrite, TheRewrittenArchiveIsDatedNowOrAsBeforeOrAsItsLatestEntry) {
  const host::DosStamp now{0x0800, 0x3000};
  const host::DosStamp before{0x1234, 0x2E21};  // as run_with creates the archive
  std::string archive = build_archive({
      entry("A.C").date(0x2E30).time(0x0001),
      entry("B.C").date(0x2E30).time(0x0002),
      entry("C.C").date(0x2E2F).time(0xFFFF),
  });
  auto plain = [](const format::EntryHeader&) { return CarryMode::kPlain; };
  struct Case {
    std::vector<std::string> arguments;
    host::DosStamp stamp;
  };
  // With -l the latest entry is B.C: the date is compared first, so C.C loses with 0x2E2F in spite
  // of its time 0xFFFF, and 0x0002 then beats A.C's 0x0001. When -k and -l are both given, -k
  // decides.
  for (const Case& c : {Case{{}, now}, Case{{"-k"}, before}, Case{{"-l"}, {0x0002, 0x2E30}},
                        Case{{"-k", "-l"}, before}}) {
    // A new host for each case, so that no stamp or clock is left over from the case before.
    fixtures::MemoryHost host;
    host.set_now(now);
    rewrite(host, archive, plain, c.arguments);
    host::DosStamp stamp = host.stamp(0, "ARC.ZOP").value();
    EXPECT_EQ(stamp.date, c.stamp.date);
    EXPECT_EQ(stamp.time, c.stamp.time);
  }
}

TEST(CatalogueListFile, MarksAreWrittenInPlaceAndReadBackAfterARestart) {
  fixtures::MemoryHost host;
  std::string archive =
      build_archive({entry("A.C"), entry("B").path("SUB\\").flags(kInSub), entry("C.C")});
  std::vector<std::string> seen;
  Outcome result =
      run_with(host, archive,
               [&](commands::CommandRun& run) {
                 Catalogue catalogue(run.catalogue_context());
                 catalogue.select_from_archive({.announce = false, .marks = MarkPattern::kModify});
                 while (catalogue.next_selected_entry() == EntryRead::kEntry) {
                   // Acts on the list line of the entry just returned, so it has to be called
                   // before moving on to the next one.
                   if (named(catalogue.header(), "B")) catalogue.mark_line(2, kMarkOff);
                 }
                 // The loop above has run the list to its end; without the restart there would be
                 // no lines left to read.
                 catalogue.restart_list();
                 while (catalogue.next_list_line()) {
                   std::string marks;
                   // Marks are counted from 1, not 0.
                   for (int k = 1; k <= 4; ++k) marks += static_cast<char>(catalogue.list_mark(k));
                   seen.push_back(catalogue.list_line().path + marks);
                 }
                 EXPECT_EQ(catalogue.line_count(), 3u);
               },
               {"-r", "-fSEL.LST"});
  EXPECT_EQ(result.status, 0);
  // D selects without its notice; the normal exit ends the line.
  EXPECT_EQ(result.output, std::string(startup::banner_text()) + "\r\n");
  // The modify pattern sets marks 2 and 4, shown as tabs, and leaves 1 and 3 blank. For B mark 2
  // was switched off, so its tab became a blank and just mark 4 remains.
  EXPECT_EQ(seen, (std::vector<std::string>{" \t \t", "SUB\\   \t", " \t \t"}));
  // The file has the same length as before the change, since a mark is one character replaced by
  // another. B, which has no extension, is written with its dot.
  EXPECT_EQ(host.contents(0, "SEL.LST"), "A.C \t \t\r\nSUB\\B.   \t\r\nC.C \t \t\r\n");
}

TEST(CatalogueListFile, TheAddFamilyMarksTheLinesOfOldEntriesBeforeTheListIsWritten) {
  fixtures::MemoryHost host;
  std::string archive = build_archive({entry("OLD.C").path("SUB\\").flags(kInSub), entry("X.C")});
  run_with(host, archive,
           [&](commands::CommandRun& run) {
             Catalogue catalogue(run.catalogue_context());
             catalogue.add_line(0, "", fixtures::dos_name("NEW.C"), SpecificationKind::kInclusion);
             catalogue.add_line(0, "SUB\\", fixtures::dos_name("OLD.C"),
                                SpecificationKind::kInclusion);
             catalogue.open_archive();
             std::vector<std::optional<size_t>> found;
             while (catalogue.read_next_entry() == EntryRead::kEntry) {
               found.push_back(catalogue.find_line_of_entry());
               if (found.back()) {
                 // find_line_of_entry gives an index into the list, and the marks are set through
                 // that index while the list is still in memory.
                 catalogue.set_list_mark(*found.back(), 2, true);
                 catalogue.set_list_mark(*found.back(), 4, true);
               }
             }
             // Lines count from 0 in the order they were added: SUB\OLD.C is the second line,
             // hence 1. X.C is in the archive but not in the list, hence nullopt.
             EXPECT_EQ(found, (std::vector<std::optional<size_t>>{1, std::nullopt}));
             // Writes the list file, so marks have to be set before this call to appear in it.
             catalogue.finish_selection();
           },
           {"-fSEL.LST"});
  // NEW.C matched no old entry and keeps four blanks, while OLD.C shows tabs for marks 2 and 4.
  EXPECT_EQ(host.contents(0, "SEL.LST"), "NEW.C    \r\nSUB\\OLD.C \t \t\r\n");
}

}  // namespace
}  // namespace zop::catalogue
