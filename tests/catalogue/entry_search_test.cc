/*
 * Tests how entries are found again among damaged or foreign bytes, from the cheapest check to the
 * dearest: whether a header is plausible, whether the data it names checks out, and the search
 * that relies on both. Archives are built in memory, damaged at known places and handed to
 * EntrySearch through a source that reads from a string. The search works with an EntryVerifier,
 * which decides on the data, and keeps counts of the candidates it tried and rejected. Texts and
 * garbage come from fixed seeds, so a failure can be repeated.
 */
#include "catalogue/entry_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/entry_plausibility.h"
#include "catalogue/entry_verifier.h"
#include "catalogue/memory_sources.h"
#include "encoder/compress.h"
#include "services/garbling.h"
#include "support/archive_builder.h"
#include "support/case_names.h"

namespace zop::catalogue {
namespace {

using fixtures::entry;
using fixtures::TestEntry;

// Serves a string as an archive. It holds a view and no copy, so the string must outlive the
// source; the tests keep it in a local variable for that reason.
class MemorySearchSource final : public SearchSource {
 public:
  // Offsets given to read_at count from start, not from the front of bytes. A start past the end
  // makes substr throw std::out_of_range.
  explicit MemorySearchSource(std::string_view bytes, uint64_t start = 0)
      : bytes_(bytes.substr(start)) {}
  uint64_t size() override { return bytes_.size(); }
  size_t read_at(uint64_t offset, uint8_t* buffer, size_t count) override {
    return copy_out(bytes_, offset, buffer, count);
  }

 private:
  std::string_view bytes_;
};

// Text that compresses well, because it repeats a few words. It grows past the size wanted and is
// then cut, so the last word may be incomplete.
std::string text_of(size_t size, unsigned seed) {
  static const std::string_view kWords[] = {"the ",    "archive ", "entry ", "of ",   "data\r\n",
                                            "header ", "volume ",  "DOS ",   "12345 "};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return text;
}

// Bytes of any value, taken from the low 8 bits of each random number, so header-like runs can
// turn up by chance.
std::string garbage(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// An entry holding `original` as a compressed stream (or `password`-garbled).
TestEntry compressed_entry(const std::string& name, const std::string& original,
                           const std::string& password = "") {
  encoder::EngineSettings settings;
  std::vector<uint8_t> stream =
      encoder::compress_entry({reinterpret_cast<const uint8_t*>(original.data()), original.size()},
                              settings)
          .stream;
  if (!password.empty()) {
    // The garbling is laid over the finished stream, so a reader has to undo it before
    // decompressing.
    services::Garbler garbler;
    garbler.set_password(password);
    garbler.apply(stream.data(), stream.size());
  }
  TestEntry made = entry(name);
  // Length and checksum describe the original text, not the stream that is stored, because they
  // are compared with what comes out after ungarbling and decompressing.
  made.data(std::string(stream.begin(), stream.end()))
      .original_length(static_cast<uint32_t>(original.size()))
      .checksum(fixtures::entry_checksum(original));
  if (!password.empty()) made.flags(format::kFlagArchive | format::kFlagGarbled);
  return made;
}

VerifierSettings plain_settings() { return {}; }

// --- The cheap tests ---------------------------------------------------------------

struct HeaderCase {
  std::string description;
  TestEntry entry;
  uint64_t room_beyond = 0;  // bytes of the archive after the entry
  bool plausible;
};

class PlausibleHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PlausibleHeader, TellsHeadersFromOtherBytes) {
  const HeaderCase& c = GetParam();
  format::EntryHeader header = c.entry.header();
  // The room runs from the first byte of the entry to the end of the archive. With 3 data bytes
  // the entry takes 28 + 3 = 31, so a claimed size of 32 fails with nothing beyond it and passes
  // with 1 byte more.
  uint64_t room = c.entry.bytes().size() + c.room_beyond;
  EXPECT_EQ(plausible_header(header, room), c.plausible);
}

const uint16_t kGoodDate = fixtures::dos_date(1994, 6, 30);
// DOS times count seconds in steps of two, so 58 is the last value a day can have.
const uint16_t kGoodTime = fixtures::dos_time(23, 59, 58);

// Each refused row is meant to break one rule. In the rows with size 32 the data would count as 4
// bytes, so the original length is raised to 10; otherwise the rule against data longer than its
// original could refuse them first. Volume labels are exempt from the rules on blanks and dates,
// but may have no data.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlausibleHeader,
    testing::Values(
        HeaderCase{"stored text file", entry("README.TXT").data("hello"), 0, true},
        HeaderCase{"name without extension", entry("MAKEFILE").data("x"), 0, true},
        HeaderCase{"empty file", entry("EMPTY.DAT"), 0, true},
        HeaderCase{"last second of a day", entry("A.B").time(kGoodTime).date(kGoodDate), 0, true},
        HeaderCase{"blank inside the name", entry("RE ADME.TXT"), 0, false},
        HeaderCase{"blank first", entry(" README.TXT"), 0, false},
        HeaderCase{"blank inside the extension", entry("README.T X"), 0, false},
        HeaderCase{"dot in the name field", entry("READ.ME.TXT"), 0, false},
        HeaderCase{"hour 24", entry("A.B").time(fixtures::dos_time(24, 0, 0)), 0, false},
        HeaderCase{"minute 60", entry("A.B").time(fixtures::dos_time(1, 60, 0)), 0, false},
        HeaderCase{"second 60", entry("A.B").time(fixtures::dos_time(1, 0, 60)), 0, false},
        HeaderCase{"month 0", entry("A.B").date(fixtures::dos_date(1990, 0, 1)), 0, false},
        HeaderCase{"month 13", entry("A.B").date(fixtures::dos_date(1990, 13, 1)), 0, false},
        HeaderCase{"day 0", entry("A.B").date(fixtures::dos_date(1990, 1, 0)), 0, false},
        HeaderCase{"continuation copy", entry("A.B").flags(format::kFlagContinuation), 0, false},
        HeaderCase{"size 27", entry("A.B").entry_size(27), 100, false},
        HeaderCase{"size past the end", entry("A.B").data("abc").original_length(10).entry_size(32),
                   0, false},
        HeaderCase{"size up to the end",
                   entry("A.B").data("abc").original_length(10).entry_size(32), 1, true},
        HeaderCase{"compressed longer than its original",
                   entry("A.B").data("abcdef").original_length(5), 0, false},
        HeaderCase{"compressed shorter than its original",
                   entry("A.B").data("abcdef").original_length(7), 0, true},
        HeaderCase{"volume label", entry("MY DISK").flags(format::kFlagVolumeLabel).time(0).date(0),
                   0, true},
        HeaderCase{"volume label with data",
                   entry("MY DISK").flags(format::kFlagVolumeLabel).time(0).date(0).data("x"), 0,
                   false}),
    [](const testing::TestParamInfo<HeaderCase>& info) {
      return fixtures::case_name(info.param.description);
    });

TEST(Padding, IsZerosAndEndOfFileMarksOnly) {
  // The length is passed separately because the bytes contain zeros, which would end a C string.
  EXPECT_TRUE(is_padding(reinterpret_cast<const uint8_t*>("\0\x1a\x1a\0"), 4));
  // An empty run counts as padding, and the null pointer must not be read.
  EXPECT_TRUE(is_padding(nullptr, 0));
  // A single blank among the padding bytes is enough to refuse the run.
  EXPECT_FALSE(is_padding(reinterpret_cast<const uint8_t*>("\0\x1a \0"), 4));
}

// --- Checking the data -------------------------------------------------------------------

bool verify_whole(const std::string& bytes, uint64_t header_offset) {
  EntryVerifier verifier(plain_settings());
  EntrySearch search(verifier);
  MemorySearchSource source(bytes);
  return search.verify_at(
      source, header_offset,
      format::decode_header(reinterpret_cast<const uint8_t*>(bytes.data()) + header_offset));
}

TEST(EntryVerifier, TakesStoredAndCompressedEntriesWhoseDataChecksOut) {
  const std::string text = text_of(20000, 1);
  EXPECT_TRUE(verify_whole(entry("A.TXT").data(text).bytes(), 0));
  EXPECT_TRUE(verify_whole(compressed_entry("A.TXT", text).bytes(), 0));
  EXPECT_TRUE(verify_whole(entry("EMPTY").bytes(), 0));
}

TEST(EntryVerifier, RefusesDataThatDoesNotCheckOut) {
  const std::string text = text_of(20000, 2);
  std::string stored = entry("A.TXT").data(text).bytes();
  // One flipped bit in stored data leaves the length right, so the checksum has to catch it.
  stored[format::kHeaderSize + 5000] ^= 0x01;
  EXPECT_FALSE(verify_whole(stored, 0));

  std::string compressed = compressed_entry("A.TXT", text).bytes();
  // Damage near the start of the stream, halfway and in its last byte: an error must be noticed
  // wherever it falls, even when nearly everything has already been decompressed.
  for (size_t at : {format::kHeaderSize + 1, compressed.size() / 2, compressed.size() - 1}) {
    std::string damaged = compressed;
    damaged[at] ^= 0x10;
    EXPECT_FALSE(verify_whole(damaged, 0)) << "byte " << at;
  }
  // Cut short: the archive ends inside the stream.
  EXPECT_FALSE(verify_whole(compressed.substr(0, compressed.size() - 10), 0));
  // An empty file with a wrong checksum.
  EXPECT_FALSE(verify_whole(entry("EMPTY").checksum(0).bytes(), 0));
}

TEST(EntryVerifier, UngarblesWithThePassword) {
  const std::string text = text_of(5000, 3);
  std::string garbled = compressed_entry("G.TXT", text, "Secret").bytes();
  VerifierSettings secret;
  secret.garbler.set_password("Secret");
  EntryVerifier with_password(std::move(secret));
  // Same bytes and header, but no password: the garbled entry must be refused, not taken as it
  // stands.
  EntryVerifier without({});
  MemorySearchSource source(garbled);
  format::EntryHeader header =
      format::decode_header(reinterpret_cast<const uint8_t*>(garbled.data()));
  EXPECT_TRUE(EntrySearch(with_password).verify_at(source, 0, header));
  EXPECT_FALSE(EntrySearch(without).verify_at(source, 0, header));
}

// --- The search ----------------------------------------------------------------

std::string three_entries() {
  return fixtures::build_archive({compressed_entry("ONE.TXT", text_of(30000, 4)),
                                  entry("TWO.TXT").data(text_of(700, 5)),
                                  compressed_entry("THREE.TXT", text_of(9000, 6))});
}

TEST(EntrySearch, FindsTheFirstEntryAfterGarbage) {
  const std::string archive = three_entries();
  // 27, 28 and 29 lie around the 28-byte header length, and 1 puts the header at an odd offset, so
  // a search that moved in larger steps would miss it.
  for (size_t garbage_size : {1u, 27u, 28u, 29u, 1000u}) {
    std::string damaged = garbage(garbage_size, 7) + archive;
    EntryVerifier verifier(plain_settings());
    EntrySearch search(verifier);
    MemorySearchSource source(damaged);
    std::optional<FoundEntry> found = search.find_next(source, 0);
    ASSERT_TRUE(found) << garbage_size;
    EXPECT_EQ(found->header_offset, garbage_size);
    EXPECT_EQ(found->entry_start, garbage_size);
    // The name is the raw field of 8 + 3 characters, padded with blanks and without a dot.
    EXPECT_EQ(std::string(found->header.name.begin(), found->header.name.end()), "ONE     TXT");
  }
}

TEST(EntrySearch, PassesOverAnEntryWhoseDataIsDamaged) {
  std::string archive = three_entries();
  // The size of an entry includes its header, so for the first entry, at offset 0, it is also the
  // offset of the second.
  const uint64_t second =
      format::decode_header(reinterpret_cast<const uint8_t*>(archive.data())).entry_size;
  archive[format::kHeaderSize + 100] ^= 0x55;  // inside the first entry's stream
  EntryVerifier verifier(plain_settings());
  EntrySearch search(verifier);
  MemorySearchSource source(archive);
  std::optional<FoundEntry> found = search.find_next(source, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->header_offset, second);
  // At least 1, not exactly 1, because compressed bytes may also look like a header by chance and
  // be rejected too.
  EXPECT_GE(search.counts().rejected, 1u);
}

TEST(EntrySearch, RefusesAHeaderPlantedInDataUnlessItsDataChecksOut) {
  // A stored text that holds the bytes of a header followed by bytes that
  // are not the data it names.
  TestEntry fake = entry("FAKE.TXT").data(text_of(100, 8)).checksum(0x12345678);
  std::string inner = text_of(500, 9) + fake.bytes() + text_of(500, 10);
  std::string archive =
      fixtures::build_archive({entry("OUTER.TXT").data(inner), entry("LAST.TXT").data("end")});
  EntryVerifier verifier(plain_settings());
  EntrySearch search(verifier);
  MemorySearchSource source(archive);
  // Starts at 1 to step past the header of OUTER.TXT at 0, which would otherwise be found, and so
  // leads the search through its data.
  std::optional<FoundEntry> found = search.find_next(source, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->header_offset, format::kHeaderSize + inner.size());
  // The two candidates are FAKE.TXT, whose header is plausible but whose checksum is wrong, and
  // LAST.TXT, which is found. The plain text around them must yield none.
  EXPECT_EQ(search.counts().candidates, 2u);
  EXPECT_EQ(search.counts().rejected, 1u);
}

TEST(EntrySearch, FindsNothingInGarbageOrPadding) {
  // Random bytes may hold a plausible header, which the data check must then refuse. The two runs
  // of 5000 are padding of either kind, and 10 bytes are too few for any header.
  for (const std::string& bytes : {garbage(200000, 11), std::string(5000, '\0'),
                                   std::string(5000, '\x1a'), std::string(10, 'A')}) {
    EntryVerifier verifier(plain_settings());
    EntrySearch search(verifier);
    MemorySearchSource source(bytes);
    EXPECT_FALSE(search.find_next(source, 0));
  }
}

// A prefix has no length field in front of it, so the search has to read backwards from the header
// to find where the entry starts.
TEST(EntrySearch, TakesThePrefixesInFrontOfAFoundHeader) {
  struct Case {
    std::string before;  // garbage in front of the prefixes
    std::string prefixes;
    std::string known_path;
    std::string expected_prefixes;
  };
  const std::vector<Case> cases = {
      {"\x01\x02", "SUB\\", "", "SUB\\"},
      {"\x01", "C:\\SOURCE\\LIB\\", "", "C:\\SOURCE\\LIB\\"},
      {"", "DOCS\\", "", "DOCS\\"},
      // A name character in front: the earliest reading, unless a path seen
      // before in the archive settles it.
      {"\x01XY", "SUB\\", "", "XYSUB\\"},
      {"\x01XY", "SUB\\", "SUB\\", "SUB\\"},
      {"\x01\x02", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string bytes =
        c.before + c.prefixes +
        entry("A.TXT").flags(format::kFlagArchive | format::kFlagCurrentPath).data("abc").bytes();
    EntryVerifier verifier(plain_settings());
    EntrySearch search(verifier);
    // Has to come before find_next, which uses the noted path to choose between readings.
    search.note_path(c.known_path);
    MemorySearchSource source(bytes);
    std::optional<FoundEntry> found = search.find_next(source, 0);
    ASSERT_TRUE(found) << c.prefixes;
    // The bytes between the start of the entry and its header are the prefixes taken. With none
    // the two offsets are equal and the slice is empty, as in the last case.
    EXPECT_EQ(bytes.substr(found->entry_start, found->header_offset - found->entry_start),
              c.expected_prefixes)
        << c.before << c.prefixes;
  }
}

}  // namespace
}  // namespace zop::catalogue
