#include <gtest/gtest.h>

#include <functional>

#include "catalogue/selection_list.h"
#include "startup/in_process.h"
#include "startup/number_syntax.h"
#include "startup/option_table.h"

namespace zop::testing {
namespace {

using catalogue::Decision;
using startup::Settings;

// Runs "a <options> ARC" and returns the settings the handler saw.
Settings settings_after(const std::vector<std::string>& options) {
  fixtures::MemoryHost host;
  std::vector<std::string> arguments = {"a"};
  // The options stand before the archive name, so they are parsed before the handler starts.
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("arc");
  run_recorded(host, arguments);
  // Taken after the last name. Should a word end the run before the handler, this would still hold
  // the settings of the previous case.
  return recorded().settings;
}

struct OptionCase {
  std::string word;
  std::function<void(const Settings&)> check;
};

TEST(OptionWords, EachWordSetsExactlyItsSettings) {
  const OptionCase cases[] = {
      {"-c-t-l-hk",
       [](const Settings& s) {
         EXPECT_TRUE(s.engine.compress_only);
         EXPECT_EQ(s.engine.division_size, 2);  // no digits: 0, raised to the minimum
         EXPECT_TRUE(s.latest_archive_date);
         EXPECT_TRUE(s.backup_archive);
         EXPECT_TRUE(s.delete_backup_at_end);
       }},
      {"-e256-c",
       [](const Settings& s) {
         EXPECT_EQ(s.engine.dictionary_size, 256);
         EXPECT_TRUE(s.engine.compress_only);
       }},
      {"-e64k", [](const Settings& s) { EXPECT_EQ(s.engine.dictionary_size, 0); }},
      {"-e1", [](const Settings& s) { EXPECT_EQ(s.engine.dictionary_size, 4); }},
      {"-e65535", [](const Settings& s) { EXPECT_EQ(s.engine.dictionary_size, 65535); }},
      {"-t100", [](const Settings& s) { EXPECT_EQ(s.engine.division_size, 62); }},
      {"-t1", [](const Settings& s) { EXPECT_EQ(s.engine.division_size, 2); }},
      {"-hc0", [](const Settings& s) { EXPECT_EQ(s.engine.format.word_size, 1); }},
      {"-z0", [](const Settings& s) { EXPECT_EQ(s.engine.main_size, 255); }},
      {"-z", [](const Settings& s) { EXPECT_EQ(s.engine.main_size, 255); }},
      {"-z3", [](const Settings& s) { EXPECT_EQ(s.engine.main_size, 2); }},
      {"-z300", [](const Settings& s) { EXPECT_EQ(s.engine.main_size, 43); }},
      {"-v",
       [](const Settings& s) {
         EXPECT_TRUE(s.multi_volume);
         EXPECT_EQ(s.volume_size, 65280u);
         EXPECT_FALSE(s.volume_prompt);
       }},
      {"-v?1450k",
       [](const Settings& s) {
         EXPECT_EQ(s.volume_size, 1450u * 1024);
         EXPECT_TRUE(s.volume_prompt);
       }},
      {"-v1000", [](const Settings& s) { EXPECT_EQ(s.volume_size, 65280u); }},
      {"-v4k100", [](const Settings& s) { EXPECT_EQ(s.volume_size, 65280u); }},
      {"-v100k5", [](const Settings& s) { EXPECT_EQ(s.volume_size, 102405u); }},
      {"-hl",
       [](const Settings& s) {
         EXPECT_EQ(s.take_bytes, 0u);
         EXPECT_FALSE(s.lengths_only);
       }},
      {"-hl!",
       [](const Settings& s) {
         EXPECT_EQ(s.take_bytes, 0u);
         EXPECT_TRUE(s.lengths_only);
       }},
      {"-hl!70000-hn100",
       [](const Settings& s) {
         EXPECT_EQ(s.take_bytes, 70000u);
         EXPECT_EQ(s.skip_bytes, 100u);
       }},
      {"-hp0", [](const Settings& s) { EXPECT_EQ(s.page_size, 1); }},
      {"-hs2-ht3",
       [](const Settings& s) {
         EXPECT_EQ(s.skip_names, 2);
         EXPECT_EQ(s.take_names, 3);
       }},
      {"-hz1-h499", [](const Settings& s) {
         EXPECT_EQ(s.engine.format.engine_hz, 2);
         EXPECT_EQ(s.engine.engine_h4, 62);
       }},
      {"-h00-h3200-h55", [](const Settings& s) {
         EXPECT_EQ(s.engine.engine_h0, 1);
         EXPECT_EQ(s.engine.engine_h3, 200);
         EXPECT_EQ(s.engine.engine_h5, 5);
       }},
      {"-m1",
       [](const Settings& s) {
         EXPECT_EQ(s.engine.main_size, 255);
         EXPECT_EQ(s.engine.dictionary_size, 6);
         EXPECT_TRUE(s.engine.compress_only);
       }},
      {"-m0", [](const Settings& s) { EXPECT_TRUE(s.engine.store_only); }},
      {"-hx",
       [](const Settings& s) {
         EXPECT_TRUE(s.engine.strong_method);
         EXPECT_FALSE(s.engine.compress_only);
       }},
      {"-1-0",
       [](const Settings& s) {
         EXPECT_EQ(s.engine.format.word_size, 316);
         EXPECT_EQ(s.engine.format.engine_hz, 6);
         EXPECT_TRUE(s.engine.format.old_format);
       }},
      {"-2", [](const Settings& s) { EXPECT_EQ(s.engine.engine_h5, 33); }},
      {"-bd", [](const Settings& s) { EXPECT_EQ(s.work_drive, 4); }},
      {"-gPaSs-word",
       [](const Settings& s) { EXPECT_EQ(s.password, "PaSs-word"); }},
      {"-g", [](const Settings& s) { EXPECT_EQ(s.password, ""); }},
      {"-rx-s",
       [](const Settings& s) {
         EXPECT_TRUE(s.recurse_base);
         EXPECT_FALSE(s.recurse_base_on_disk);
         EXPECT_TRUE(s.recurse_specified);
         EXPECT_TRUE(s.recurse_specified_on_disk);
       }},
      {"-k", [](const Settings& s) {
         EXPECT_TRUE(s.keep_archive_date);
         EXPECT_TRUE(s.latest_archive_date);
       }},
      {"-hwTMP/x.y", [](const Settings& s) {
         EXPECT_EQ(s.work_directory.text(), "TMP\\");
         EXPECT_EQ(s.work_drive, 0);
       }},
      {"-flist.out", [](const Settings& s) {
         ASSERT_TRUE(s.list_output_file);
         EXPECT_EQ(describe(*s.list_output_file), "|LIST    .OUT");
       }},
      // Unknown letters and "-h" with a letter outside its group are ignored
      // with the rest of their word.
      {"-hq-c", [](const Settings& s) { EXPECT_FALSE(s.engine.compress_only); }},
      {"-?-c", [](const Settings& s) { EXPECT_FALSE(s.engine.compress_only); }},
      {"-h", [](const Settings& s) { EXPECT_FALSE(s.backup_archive); }},
      {"-n-i-q-y-p-!-hb-hf-hy-ho", [](const Settings& s) {
         EXPECT_TRUE(s.names_without_paths && s.ignore_paths && s.keep_doubled_names &&
                     s.single_key_answers && s.engine.no_progress && s.no_beep &&
                     s.backup_archive && !s.delete_backup_at_end && s.full_drive_info &&
                     s.assume_yes && s.solid);
       }},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.word);
    c.check(settings_after({c.word}));
  }
}

TEST(OptionWords, UntouchedSettingsKeepTheirDefaults) {
  Settings s = settings_after({});
  Settings defaults;
  EXPECT_EQ(s.engine.dictionary_size, 65535);
  EXPECT_EQ(s.engine.division_size, 62);
  EXPECT_EQ(s.engine.main_size, 4);
  EXPECT_EQ(s.engine.format.word_size, 512);
  EXPECT_EQ(s.search_attributes, 0x27);
  EXPECT_EQ(s.attribute_mask, 0xFF);
  EXPECT_EQ(s.page_size, 23);
  EXPECT_EQ(s.take_names, catalogue::kTakeEveryName);  // no limit unless -ht is given
  EXPECT_EQ(s.take_bytes, 0xFFFFFFFFu);
  EXPECT_EQ(s.overwrite_conditions, defaults.overwrite_conditions);
  EXPECT_EQ(s.delete_conditions, defaults.delete_conditions);
}

TEST(OptionWords, ALetterThatEndsAnOptionStartsAFileSpecification) {
  fixtures::MemoryHost host;
  // -c takes no parameter, so "t" becomes a name; -o takes the 1 and leaves "R" as a name.
  run_recorded(host, {"a", "arc", "-ct", "-o1R"});
  EXPECT_TRUE(recorded().settings.engine.compress_only);
  EXPECT_EQ(recorded().names, (std::vector<std::string>{"|T       .   ", "|R       .   "}));
}

TEST(NumberSyntax, KiloPartsAndTheFirstOtherCharacter) {
  // Kilo parts don't add up: "1k1k" is 1024, not 2048. Digits after a k are added, so "2k3" is
  // 2051. The last case wraps to 0 in 32 bits, yet all ten characters count as used.
  struct Case {
    std::string text;
    uint32_t value;
    size_t used;
  } cases[] = {
      {"", 0, 0},          {"-c", 0, 0},        {"256-c", 256, 3},  {"1450k", 1484800, 5},
      {"1k1k", 1024, 4},   {"2k3", 2051, 3},    {"k5", 5, 2},       {"12K x", 12288, 3},
      {"4294967295", 4294967295u, 10},          {"4294967296", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 99, so a call that fails to write the length is noticed.
    size_t used = 99;
    EXPECT_EQ(startup::scan_number(c.text, used), c.value);
    EXPECT_EQ(used, c.used);
  }
  // 65536 passes the minimum of 4, but its low 16 bits are 0 and that is returned: the minimum is
  // not applied after the cut.
  EXPECT_EQ(startup::narrow_number(65536, 4, 65535), 0);
  EXPECT_EQ(startup::narrow_number(65535, 4, 65535), 65535);
  EXPECT_EQ(startup::narrow_number(61, 2, 62), 61);
  EXPECT_EQ(startup::narrow_number(62, 2, 62), 62);
  // The low 16 bits of 65538 are 2, so the maximum of 62 is not reached.
  EXPECT_EQ(startup::narrow_number(65538, 2, 62), 2);
}

TEST(AttributeLetters, ClearSetBackAndRepeat) {
  struct Case {
    // A letter clears its bit, x sets that bit again, and z repeats the letter before it. For
    // "hxz", h turns 0x27 into 0x25, x restores 0x27 and z clears it to 0x25 again.
    std::string letters;
    uint8_t start;
    uint8_t mask;
  } cases[] = {
      {"h", 0x27, 0x25},   {"hx", 0x27, 0x27},  {"&x", 0x27, 0x2F}, {"rhs", 0x27, 0x20},
      {"x", 0x27, 0x27},   {"hz", 0x27, 0x25},  {"HSX", 0x27, 0x25}, {"r", 0xFF, 0xFE},
      {"&", 0xFF, 0xF7},   {"hxz", 0x27, 0x25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(startup::apply_attribute_letters(c.letters, c.start), c.mask);
  }
}

TEST(AttributeLetters, EndAtABlankOrADash) {
  Settings s = settings_after({"-whx-jr&", "-w&x"});
  EXPECT_EQ(s.search_attributes, 0x2F);
  // r and & clear 0x01 and 0x08 from 0xFF, which leaves 0xF6.
  EXPECT_EQ(s.attribute_mask, 0xF6);
}

TEST(OptionTable, LettersAreTheOptionsInTableOrder) {
  std::string singles, hs;
  for (const auto& entry : startup::single_options()) singles += entry.letter;
  for (const auto& entry : startup::h_options()) hs += entry.letter;
  EXPECT_EQ(singles, "ADEFGLMNRSTUVX-BCIJKOPQWYZ+!210");
  EXPECT_EQ(hs, "AWBKPFUCSTYONLZ0345XRIDJ");
}

}  // namespace
}  // namespace zop::testing
