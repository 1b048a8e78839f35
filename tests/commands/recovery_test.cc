// Recovery past damage (-hr) over a table of damaged archives made from one
// intact archive: for each, the entries that T, L and the clean copy of D
// get back (every intact entry, nothing else), the lines for the damage, the
// summary and the exit status; without -hr the damage is never silent.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "format/archive_format.h"
#include "support/case_names.h"

namespace zop::fixtures {
namespace {

using format::kFlagArchive;
using format::kFlagCurrentPath;

std::string noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The intact archive: compressed and stored entries, one with a path.
struct Original {
  std::vector<TestEntry> entries;
  std::vector<std::string> names;
  std::vector<uint32_t> lengths;
  std::vector<size_t> starts;   // first byte of each entry (its prefixes)
  std::vector<size_t> headers;  // first byte of each header
  std::string bytes;
};

const Original& original() {
  static const Original made = [] {
    Original o;
    o.entries = {compressed_entry("ONE.TXT", numbered_lines(400)),
                 entry("TWO.BIN").data(noise(3000, 1)),
                 compressed_entry("THREE.TXT", numbered_lines(900))
                     .path("SUB\\")
                     .flags(kFlagArchive | kFlagCurrentPath),
                 compressed_entry("FOUR.TXT", numbered_lines(250) + noise(500, 2)),
                 entry("FIVE.TXT").data("the last entry, stored\r\n")};
    o.names = {"ONE.TXT", "TWO.BIN", "THREE.TXT", "FOUR.TXT", "FIVE.TXT"};
    for (const TestEntry& e : o.entries) {
      o.starts.push_back(o.bytes.size());
      std::string bytes = e.bytes();
      o.headers.push_back(o.bytes.size() + bytes.size() - e.header().entry_size);
      o.lengths.push_back(e.header().original_length);
      o.bytes += bytes;
    }
    return o;
  }();
  return made;
}

void set_size(std::string& bytes, size_t header, uint32_t size) {
  for (int i = 0; i < 4; ++i) {
    bytes[header + format::kEntrySizeOffset + i] = static_cast<char>(size >> (8 * i));
  }
}

struct DamageCase {
  std::string description;
  std::function<std::string()> damage;
  std::vector<int> intact;                  // entries (0-based) that must come back
  std::vector<std::string> tested_failing;  // T lines of entries that fail, by name
  std::string report;                       // the damage lines before the summary
  int failed = 0;
  uint64_t skipped = 0;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.description; }

std::string gap(uint64_t length, uint64_t offset) {
  return "\r\nSkipped " + std::to_string(length) + " damaged bytes at offset " +
         std::to_string(offset);
}

std::string tested(int index) {
  const Original& o = original();
  return "Testing " + field(o.names[index]) + std::to_string(o.lengths[index]) + "\tOK\r\n";
}

std::vector<DamageCase> damage_cases() {
  const Original& o = original();
  const size_t end = o.bytes.size();
  std::vector<DamageCase> cases;
  auto with = [&](std::function<void(std::string&)> change) {
    return [change] {
      std::string bytes = original().bytes;
      change(bytes);
      return bytes;
    };
  };
  cases.push_back({"stored data corrupted",
                   with([&](std::string& b) { b[o.headers[1] + 28 + 100] ^= 0x20; }),
                   {0, 2, 3, 4},
                   {"Testing " + field("TWO.BIN") + "3000 CRC fails !!!\a\r\n"},
                   "",
                   1,
                   0});
  cases.push_back({"compressed data corrupted",
                   with([&](std::string& b) { b[o.headers[0] + 28 + 40] ^= 0x5A; }),
                   {1, 2, 3, 4},
                   {"Testing " + field("ONE.TXT") + "\r\nThe archive is broken...\r\n"},
                   "",
                   1,
                   0});
  for (uint32_t size : {0u, 27u, 0x7FFFFFF0u}) {
    cases.push_back({"size field " + std::to_string(size),
                     with([&, size](std::string& b) { set_size(b, o.headers[2], size); }),
                     {0, 1, 3, 4},
                     {},
                     gap(o.starts[3] - o.starts[2], o.starts[2]),
                     0,
                     o.starts[3] - o.starts[2]});
  }
  cases.push_back(
      {"size field into the next entry's data",
       with([&](std::string& b) {
         set_size(b, o.headers[2], static_cast<uint32_t>(o.starts[3] - o.headers[2] + 40));
       }),
       {0, 1, 2, 3, 4},
       {},
       "\r\nMended the size field of the entry at offset " + std::to_string(o.headers[2]),
       0,
       0});
  for (size_t count : {1u, 27u, 1000u}) {
    cases.push_back({std::to_string(count) + " garbage bytes between entries",
                     [&, count] {
                       std::string b = original().bytes;
                       b.insert(o.starts[3], noise(count, 3));
                       return b;
                     },
                     {0, 1, 2, 3, 4},
                     {},
                     gap(count, o.starts[3]),
                     0,
                     count});
    cases.push_back({std::to_string(count) + " garbage bytes inside a header",
                     [&, count] {
                       std::string b = original().bytes;
                       b.insert(o.headers[3] + 15, noise(count, 4));
                       return b;
                     },
                     {0, 1, 2, 4},
                     {},
                     gap(o.starts[4] - o.starts[3] + count, o.starts[3]),
                     0,
                     o.starts[4] - o.starts[3] + count});
  }
  // Cut inside a header, inside data, at an entry's start, inside a prefix.
  // (A cut exactly between two entries leaves an intact, shorter archive.)
  for (size_t cut :
       {o.headers[0] + 10, o.headers[1] + 28 + 5, o.starts[2] + 2, o.headers[3] + 27, end - 1}) {
    std::vector<int> before;
    int cut_entry = 0;
    while (cut_entry < 5 && o.starts[cut_entry] + 0 < cut &&
           (cut_entry == 4 ? end : o.starts[cut_entry + 1]) <= cut) {
      before.push_back(cut_entry++);
    }
    cases.push_back(
        {"cut at " + std::to_string(cut),
         with([cut](std::string& b) { b.resize(cut); }),
         before,
         {},
         cut > o.starts[cut_entry] ? gap(cut - o.starts[cut_entry], o.starts[cut_entry]) : "",
         0,
         cut - o.starts[cut_entry]});
  }
  // Garbage in front of an entry's path prefix, ending in a byte that no
  // path holds: the path is read from there.
  cases.push_back({"garbage before a path prefix",
                   [&] {
                     std::string b = original().bytes;
                     b.insert(o.starts[2], noise(199, 6) + '\x01');
                     return b;
                   },
                   {0, 1, 2, 3, 4},
                   {},
                   gap(200, o.starts[2]),
                   0,
                   200});
  cases.push_back({"two archives joined with garbage between",
                   [&] {
                     const std::string& b = original().bytes;
                     return b.substr(0, o.starts[2]) + noise(100, 5) + b.substr(o.starts[3]);
                   },
                   {0, 1, 3, 4},
                   {},
                   gap(100, o.starts[2]),
                   0,
                   100});
  return cases;
}

class Recovery : public testing::TestWithParam<DamageCase> {};

TEST_P(Recovery, GetsBackEveryIntactEntryAndNothingElse) {
  const DamageCase& c = GetParam();
  const Original& o = original();
  const std::string damaged = c.damage();
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", damaged);

  // Without the option the damage is never silent.
  CliResult plain = sandbox.run({"t", "-r", "arc"});
  EXPECT_NE(plain.exit_status, 0);

  const int recovered = static_cast<int>(c.intact.size());
  const std::string summary = "\r\nRecovery: " + std::to_string(recovered) +
                              " entries recovered, " + std::to_string(c.failed) + " failed, " +
                              std::to_string(c.skipped) + " bytes skipped\r\n";
  // T: every intact entry tests OK, the failing ones say why, in archive order.
  CliResult tested_run = sandbox.run({"t", "-r", "-hr", "arc"});
  std::string lines;
  size_t failing = 0;
  for (int i = 0, next_intact = 0; i < 5; ++i) {
    if (next_intact < recovered && c.intact[next_intact] == i) {
      lines += tested(i);
      ++next_intact;
    } else if (failing < c.tested_failing.size() &&
               c.tested_failing[failing].find(field(o.names[i])) != std::string::npos) {
      lines += c.tested_failing[failing++];
    }
  }
  const int delivered = recovered + c.failed;
  if (delivered == 0) {
    EXPECT_EQ(tested_run.output,
              kBanner + processing() + c.report + summary + "\r\nNothing to do!\r\n");
    EXPECT_EQ(tested_run.exit_status, 1);
    return;
  }
  EXPECT_EQ(tested_run.output,
            kBanner + processing() + lines + c.report + summary + file_count(delivered));
  EXPECT_EQ(tested_run.exit_status, c.report.empty() && c.failed == 0 ? 0 : 1);

  // V lists the same entries; it does not look at their data.
  CliResult listed = sandbox.run({"v", "-hr", "arc"});
  EXPECT_NE(listed.output.find("\r\n" + std::to_string(delivered) + " file(s)"), std::string::npos);
  EXPECT_NE(listed.output.find(c.report + "\r\nRecovery: " + std::to_string(delivered) +
                               " entries recovered, 0 failed, " + std::to_string(c.skipped) +
                               " bytes skipped\r\n"),
            std::string::npos);

  // The clean copy: D -hr keeps the damaged archive as ARC.BAK and writes
  // one that tests intact without the option.
  CliResult cleaned = sandbox.run({"d", "-r", "-hr", "arc"});
  EXPECT_EQ(cleaned.files.at("arc.bak"), damaged);
  CliResult retested = sandbox.run({"t", "-r", "arc"});
  std::string intact_lines;
  for (int i : c.intact) intact_lines += tested(i);
  EXPECT_EQ(retested.output, kBanner + processing() + intact_lines + file_count(recovered));
  EXPECT_EQ(retested.exit_status, 0);
  // The entries come with their paths.
  CliResult extracted = sandbox.run({"x", "arc"});
  for (int i : c.intact) {
    std::string lower = o.names[i];
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(extracted.files.count((i == 2 ? "sub/" : "") + lower)) << o.names[i];
  }
}

// E and X: a failed entry leaves no file, unless -hi keeps it under its own
// name; the run goes on with the next entry.
TEST(RecoveryExtract, AFailedEntryLeavesNoFileUnlessKeptUnderItsOwnName) {
  std::string damaged = original().bytes;
  damaged[original().headers[0] + 28 + 40] ^= 0x5A;
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", damaged);
  CliResult removed = sandbox.run({"x", "-hr", "arc", "ONE.TXT", "TWO.BIN"});
  EXPECT_EQ(removed.output, kBanner + processing() + "Extracting " + field("ONE.TXT") +
                                "\r\nThe archive is broken...\r\n"
                                "  --> Incomplete file not kept (-hi keeps it)\r\n"
                                "Extracting " +
                                field("TWO.BIN") +
                                "3000\tOK\r\n\r\nRecovery: 1 entries recovered, 1 failed, 0 bytes "
                                "skipped\r\n" +
                                file_count(2));
  EXPECT_EQ(removed.exit_status, 1);
  EXPECT_FALSE(removed.files.count("one.txt"));
  EXPECT_EQ(removed.files.at("two.bin"), noise(3000, 1));

  CliResult kept = sandbox.run({"e", "-hr", "-hi", "arc", "ONE.TXT"});
  EXPECT_EQ(
      kept.output,
      kBanner + processing() + "Extracting " + field("ONE.TXT") +
          "\r\nThe archive is broken...\r\n  --> Incomplete file kept as " + field("ONE.TX!") +
          "\r\n\r\nRecovery: 0 entries recovered, 1 failed, 0 bytes skipped\r\n" + file_count(1));
  EXPECT_TRUE(kept.files.count("one.tx!"));
  EXPECT_FALSE(kept.files.count("one.txt"));
  // Without -hi an existing file of that name stays as it was, with nothing
  // beside it.
  sandbox.write_file("one.txt", "mine");
  CliResult over = sandbox.run({"e", "-hr", "-o", "arc", "ONE.TXT"});
  EXPECT_EQ(over.files.at("one.txt"), "mine");
  EXPECT_EQ(over.files.size(), kept.files.size() + 1);
  // With -hi too: what the entry gave goes beside it under its own name.
  CliResult both = sandbox.run({"e", "-hr", "-hi", "-o", "arc", "ONE.TXT"});
  EXPECT_EQ(both.files.at("one.txt"), "mine");
  EXPECT_EQ(both.files.at("one.tx!"), kept.files.at("one.tx!"));
}

// Every rewrite under -hr leaves the damage out and keeps the old archive.
TEST(RecoveryRewrite, LeavesTheDamageOutAndKeepsTheOldArchive) {
  const Original& o = original();
  std::string damaged = o.bytes;
  damaged.insert(o.starts[3], noise(1000, 3));
  CliSandbox sandbox;
  sandbox.write_file("ARC.ZOP", damaged);
  // R of the entries without path changes none of their bytes.
  CliResult rewritten = sandbox.run({"r", "-hr", "arc"});
  EXPECT_EQ(rewritten.exit_status, 1);
  EXPECT_EQ(rewritten.files.at("arc.zop"), o.bytes);
  EXPECT_EQ(rewritten.files.at("arc.bak"), damaged);
}

// The clean copy tests its entries as T would, with the same options: a
// solid archive's window goes from entry to entry, a preset dictionary is
// loaded; an intact archive comes out byte for byte.
TEST(RecoveryCleanCopy, DecodesSolidAndDictionaryArchivesAsTheyWereMade) {
  struct Case {
    std::vector<std::string> add;    // options of A
    std::vector<std::string> again;  // what D must be given again
  };
  for (const Case& c : std::vector<Case>{{{"-ho"}, {"-ho"}}, {{"-hudict.txt"}, {"-hudict.txt"}}}) {
    CliSandbox sandbox;
    sandbox.write_file("dict.txt", numbered_lines(300));
    sandbox.write_file("one.txt", numbered_lines(500));
    sandbox.write_file("two.txt", numbered_lines(700) + numbered_lines(40));
    std::vector<std::string> add = {"a"};
    add.insert(add.end(), c.add.begin(), c.add.end());
    add.insert(add.end(), {"arc", "one.txt", "two.txt"});
    const std::string made = sandbox.run(add).files.at("arc.zop");
    std::vector<std::string> clean = {"d", "-hr"};
    clean.insert(clean.end(), c.again.begin(), c.again.end());
    clean.push_back("arc");
    CliResult cleaned = sandbox.run(clean);
    EXPECT_EQ(cleaned.exit_status, 0) << c.add[0];
    EXPECT_EQ(cleaned.files.at("arc.zop"), made) << c.add[0];
    EXPECT_EQ(cleaned.files.at("arc.bak"), made) << c.add[0];
  }
}

INSTANTIATE_TEST_SUITE_P(DamagedArchives, Recovery, testing::ValuesIn(damage_cases()),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           return case_name(info.param.description);
                         });

}  // namespace
}  // namespace zop::fixtures
