// Every example command of the usage pages and the long help, run as the
// help prints it on a small project, with what its text says checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "commands/add_fixture.h"
#include "commands/command_fixture.h"
#include "startup/help_fixture.h"
#include "startup/help_text.h"
#include "support/case_names.h"

namespace zop::fixtures {
namespace {

namespace fs = std::filesystem;

// Project files carry kOld and changed ones kNew, so commands that compare times can tell them
// apart. Both have zero seconds, which a DOS time with its two-second steps holds exactly; the
// tests compare file times for equality.
const std::time_t kOld = utc_time(2020, 1, 2, 10, 0, 0);
const std::time_t kNew = utc_time(2021, 3, 4, 11, 0, 0);
const std::string kAsk = " (y/n/a/s/g/q)? ";

// The project the examples work on: files here and in two directories.
const std::map<std::string, std::string>& project() {
  // Thirteen files, eight here and five below. These counts, and the numbers derived from them
  // such as 14 for the project plus its archive, stand as literals in the table and the tests, as
  // do some lengths, so a change here has to be carried through there. The length 5 given for
  // x.obj is two control bytes and three letters.
  static const std::map<std::string, std::string> files = {
      {"readme.txt", numbered_lines(300)},
      {"read.me", "Read me first.\r\n"},
      {"a.c", "int a;\r\n"},
      {"b.c", "int b;\r\n"},
      {"x.obj", std::string("\x7F\x01obj", 5)},
      {"old.bak", "old\r\n"},
      {"old.txt", "old text\r\n"},
      {"app.log", "log line\r\n"},
      {"sub/s.c", "int s;\r\n"},
      {"sub/t.txt", "tee\r\n"},
      {"sub/y.bak", "why\r\n"},
      {"src/main.c", "int main;\r\n"},
      {"src/lib/util.c", "int util;\r\n"},
  };
  return files;
}

using Names = std::vector<std::string>;

// Kept in sorted order, because entries() sorts its result and many checks compare it with this
// list directly. READ.ME comes before README.TXT since '.' sorts before 'M'.
const Names kHere = {"A.C",     "APP.LOG", "B.C",        "OLD.BAK",
                     "OLD.TXT", "READ.ME", "README.TXT", "X.OBJ"};
const Names kBelow = {"SRC\\LIB\\UTIL.C", "SRC\\MAIN.C", "SUB\\S.C", "SUB\\T.TXT", "SUB\\Y.BAK"};

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Duplicates are kept, so an entry that got into an archive twice makes a comparison fail instead
// of vanishing.
Names joined(const Names& a, const Names& b) {
  Names all = a;
  all.insert(all.end(), b.begin(), b.end());
  return sorted(all);
}

// A name in `left_out` that is not in `names` is passed over silently. The result is sorted and
// can be compared with entries().
Names without(Names names, const std::set<std::string>& left_out) {
  std::erase_if(names, [&](const std::string& name) { return left_out.contains(name); });
  return sorted(names);
}

// "README  TXT" as "README.TXT".
std::string shown(const std::string& name11) {
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  // The first 8 characters are the base and the next 3 the extension, both padded with blanks: "A
  // C  " becomes "A.C". An empty extension gives no dot. A name shorter than 8 characters would
  // make the second substr throw.
  std::string base = trimmed(name11.substr(0, 8));
  std::string extension = trimmed(name11.substr(8, 3));
  return extension.empty() ? base : base + "." + extension;
}

// A missing file and an empty one give the same empty string. Where the difference matters, the
// checks ask `files.contains` or count the files.
std::string file_or_empty(const CliResult& result, const std::string& relative) {
  auto it = result.files.find(relative);
  return it == result.files.end() ? std::string() : it->second;
}

// The entries of an archive file of the result, each as its path and name.
Names entries(const CliResult& result, const std::string& archive = "arc.zop") {
  Names names;
  for (const ArchivedEntry& entry : read_archive(file_or_empty(result, archive)).entries) {
    names.push_back(entry.path + shown(entry.name()));
  }
  return sorted(names);
}

// The pointer goes into `contents`, so the caller has to keep that object alive, which is why the
// checks store read_archive's result in a variable first. Of several entries with the same name
// the first is found; none gives null.
const ArchivedEntry* find_entry(const ArchiveContents& contents, const std::string& name) {
  for (const ArchivedEntry& entry : contents.entries) {
    if (entry.path + shown(entry.name()) == name) return &entry;
  }
  return nullptr;
}

// The search goes on one character behind each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

void write_project(CliSandbox& sandbox) {
  for (const auto& [path, bytes] : project()) sandbox.write_file(path, bytes, kOld);
}

// For runs that must succeed. A status other than 0 is reported with the output, but the test goes
// on and the result is still returned; runs that may fail call sandbox.run directly.
CliResult zop(CliSandbox& sandbox, std::vector<std::string> arguments) {
  CliResult result = sandbox.run(std::move(arguments));
  EXPECT_EQ(result.exit_status, 0) << result.output;
  return result;
}

// The project archived with "a -r" (and `options`), its files then removed,
// so that only ARC.ZOP is left.
void archive_project(CliSandbox& sandbox, std::vector<std::string> options = {}) {
  write_project(sandbox);
  std::vector<std::string> arguments = {"a", "-r"};
  // The options go between the command and the archive name, so {"-gMyWord"} gives `a -r -gMyWord
  // arc`.
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("arc");
  zop(sandbox, arguments);
  // Walking the top level is enough, because remove_all takes sub and src with their contents. The
  // extraction tests depend on this: a project file they find afterwards must have come out of the
  // archive.
  for (const auto& item : fs::directory_iterator(sandbox.root())) {
    if (item.path().filename() != "arc.zop") fs::remove_all(item.path());
  }
}

// The project archived, its files kept.
void archive_and_keep_project(CliSandbox& sandbox) {
  // For commands that compare the files on disk with the archived entries, such as u and f, which
  // would have nothing to compare after archive_project.
  write_project(sandbox);
  zop(sandbox, {"a", "-r", "arc"});
}

// Reads what is in the sandbox now, whereas file_or_empty looks into the result of a run. Prepare
// steps need this form, since they have no result at hand. A missing file gives an empty string.
std::string read_file(const CliSandbox& sandbox, const std::string& relative) {
  std::ifstream in(fs::path(sandbox.root()) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An entry's bytes can simply follow the last entry, as archives copied end to end are one
// archive. The file is written again as a whole.
void append_to_archive(CliSandbox& sandbox, const std::string& bytes) {
  sandbox.write_file("arc.zop", read_file(sandbox, "arc.zop") + bytes);
}

void archive_project_with_hidden_entry(CliSandbox& sandbox) {
  // The entry is built by hand, so the project itself stays at 13 files. The archive then has 14
  // entries, and a listing of 13 shows that this one was left out.
  archive_project(sandbox);
  append_to_archive(sandbox, entry("HIDDEN.TXT").flags(0x22).data("secret").bytes());
}

void date_archive(CliSandbox& sandbox, std::time_t time) {
  // Writes the same bytes again just to set the time. The checks of -k need an archive older than
  // the run, or a kept time could not be told from a new one.
  sandbox.write_file("arc.zop", read_file(sandbox, "arc.zop"), time);
}

// The project, and drive A: a directory "floppy" of the sandbox.
void project_and_drive_a(CliSandbox& sandbox, CliRun& run) {
  write_project(sandbox);
  sandbox.make_directory("floppy");
  // The variable makes this directory drive A, so `a:arc` ends up as floppy/arc.zop in the result.
  run.environment["ZOP_DRIVE_A"] = sandbox.root() + "/floppy";
}

// A directory where the list file would go: a work file that lands here
// cannot be created.
void block_work_files_here(CliSandbox& sandbox) { sandbox.make_directory("zopnames.lst"); }

// One row of the table. `prepare` fills the sandbox and may set input, environment or ZOP_SW in
// the run, but arguments set there are lost, because the test assigns them from `command`
// afterwards. `check` gets the sandbox too, so it can start further runs on what the first one
// left, and it has to check the exit status itself.
struct Example {
  std::string command;  // as the help prints it
  std::function<void(CliSandbox&, CliRun&)> prepare;
  std::function<void(CliSandbox&, const CliResult&)> check;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter,
// which would otherwise appear as raw bytes.
void PrintTo(const Example& example, std::ostream* os) { *os << example.command; }

// The words of an example as the shell passes them: quotes removed, and
// "/tmp/" taken inside the sandbox.
std::vector<std::string> words_of(const std::string& command, const CliSandbox& sandbox) {
  std::vector<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise be lost. Quotes are just dropped:
  // "zop a arc '*.*' -x '*.obj'" gives zop, a, arc, *.*, -x and *.obj. A blank inside quotes would
  // still split the word.
  for (char c : command + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else if (c != '\'') {
      word += c;
    }
  }
  for (std::string& text : words) {
    // The text may stand in the middle of a word: "-hw/tmp/" becomes "-hw", the sandbox's root and
    // "/tmp/". The first place in a word is replaced and no further one.
    size_t at = text.find("/tmp/");
    if (at != std::string::npos) text.replace(at, 5, sandbox.root() + "/tmp/");
  }
  words.erase(words.begin());  // "zop"
  return words;
}

// The commands have to match the help letter for letter, since EveryExampleOfTheHelpIsRun compares
// both sets in both directions. An example that changes in the help therefore needs its row
// changed too.
const std::vector<Example>& examples() {
  static const std::vector<Example> table = {
      // The first usage page.
      {"zop a -r arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), joined(kHere, kBelow));
       }},
      {"zop a -m3 arc '*.txt'", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), Names({"OLD.TXT", "README.TXT"}));
         // Faster: no optimisation passes, so no trial lengths after "-1K".
         EXPECT_EQ(count_of(r.output, ";"), 0u);
       }},
      {"zop d -r -k arc '*.bak'",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         date_archive(s, kOld);
       },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), without(joined(kHere, kBelow), {"OLD.BAK", "SUB\\Y.BAK"}));
         EXPECT_EQ(modification_time(s, "arc.zop"), kOld);
       }},
      {"zop x -oq arc",
       [](CliSandbox& s, CliRun& run) {
         archive_project(s);
         // One answer for each of the 13 entries. The files were removed beforehand, and still 13
         // questions are expected: -oq asks even where nothing would be overwritten.
         for (int i = 0; i < 13; ++i) run.input += "y\n";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(count_of(r.output, kAsk), 13u);
         for (const auto& [path, bytes] : project()) EXPECT_EQ(file_or_empty(r, path), bytes);
       }},
      {"zop x -d -gMyWord arc '*.c'",
       [](CliSandbox& s, CliRun&) { archive_project(s, {"-gMyWord"}); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         for (std::string path : {"a.c", "b.c", "sub/s.c", "src/main.c", "src/lib/util.c"}) {
           EXPECT_EQ(file_or_empty(r, path), project().at(path)) << path;
         }
         // The other files must stay in the archive and off the disk. With -d the five extracted
         // entries are deleted from the archive, so the last check names just those five as gone.
         EXPECT_EQ(file_or_empty(r, "readme.txt"), "");
         EXPECT_EQ(entries(r), without(joined(kHere, kBelow), {"A.C", "B.C", "SUB\\S.C",
                                                               "SRC\\MAIN.C", "SRC\\LIB\\UTIL.C"}));
       }},
      {"zop u -r arc '*.*' -x .obj",
       [](CliSandbox& s, CliRun&) {
         archive_and_keep_project(s);
         s.write_file("readme.txt", "newer\r\n", kNew);
         // x.obj is newer on disk, yet its entry must keep the old content, because -x .obj leaves
         // it out. The new file in sub shows that u also adds files which the archive does not
         // have.
         s.write_file("x.obj", "newer object", kNew);
         s.write_file("sub/new.txt", "new\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(entries(r), joined(joined(kHere, kBelow), {"SUB\\NEW.TXT"}));
         EXPECT_EQ(decoded(*find_entry(contents, "README.TXT")), "newer\r\n");
         EXPECT_EQ(decoded(*find_entry(contents, "X.OBJ")), project().at("x.obj"));
       }},
      {"zop g -r -gMyWord arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         // Asserted, so that the loop below cannot pass on an empty list.
         ASSERT_EQ(contents.entries.size(), 13u);
         for (const ArchivedEntry& entry : contents.entries) {
           EXPECT_TRUE(entry.header.flags & format::kFlagGarbled) << shown(entry.name());
         }
         // The flag alone does not prove that the data was garbled with this password; decoding
         // all 13 entries with it does.
         CliResult tested = s.run({"t", "-r", "-gMyWord", "arc"});
         EXPECT_EQ(tested.exit_status, 0);
         EXPECT_TRUE(contains(tested.output, "13 file(s)"));
       }},
      {"zop l -r -wh arc", [](CliSandbox& s, CliRun&) { archive_project_with_hidden_entry(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_FALSE(contains(r.output, "HIDDEN.TXT"));
         EXPECT_TRUE(contains(r.output, "\r\nREADME.TXT "));
         EXPECT_TRUE(contains(r.output, "\r\nUTIL.C "));
         EXPECT_TRUE(contains(r.output, "13 file(s)"));
       }},
      {"zop s arc read.me", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_TRUE(contains(r.output, "Read me first.\r\n"));
         // This text belongs to readme.txt, so the check shows that read.me does not match that
         // name as well.
         EXPECT_FALSE(contains(r.output, "line 1 of the text"));
       }},
      {"zop t -r arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(count_of(r.output, "\tOK\r\n"), 13u);
         EXPECT_TRUE(contains(r.output, "\r\n13 file(s)"));
       }},
      {"zop v arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // A path has a line of its own ahead of its files, so "SUB\" ends with a line break while
         // the names are followed by a blank.
         for (std::string name : {"\r\nREADME.TXT ", "\r\nSUB\\\r\n", "\r\nS.C ",
                                  "\r\nSRC\\LIB\\\r\n", "\r\nUTIL.C "}) {
           EXPECT_TRUE(contains(r.output, name)) << name;
         }
         EXPECT_TRUE(contains(r.output, "\r\n13 file(s)"));
       }},

      // Section 1 of the long help.

      // Section 2: the commands.
      {"zop a -r arc '*.c'", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r),
                   Names({"A.C", "B.C", "SRC\\LIB\\UTIL.C", "SRC\\MAIN.C", "SUB\\S.C"}));
       }},
      {"zop m arc '*.log'", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), Names({"APP.LOG"}));
         // The move deletes the file it archived and leaves those outside the pattern alone.
         EXPECT_FALSE(r.files.contains("app.log"));
         EXPECT_TRUE(r.files.contains("read.me"));
       }},
      {"zop u -r arc",
       [](CliSandbox& s, CliRun&) {
         archive_and_keep_project(s);
         s.write_file("readme.txt", "newer\r\n", kNew);
         s.write_file("src/new.c", "new\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), joined(joined(kHere, kBelow), {"SRC\\NEW.C"}));
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(decoded(*find_entry(contents, "README.TXT")), "newer\r\n");
         // Both names match, but only the file with the later time is compressed again; READ.ME
         // still has the time of its entry.
         EXPECT_TRUE(contains(r.output, "Adding README.TXT"));
         EXPECT_FALSE(contains(r.output, "Adding READ.ME"));
       }},
      {"zop f arc",
       [](CliSandbox& s, CliRun&) {
         archive_and_keep_project(s);
         s.write_file("readme.txt", "newer\r\n", kNew);
         // This file is newer than everything archived, but f refreshes existing entries and adds
         // none, so the check expects the old list of names.
         s.write_file("new.txt", "new\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), joined(kHere, kBelow));
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(decoded(*find_entry(contents, "README.TXT")), "newer\r\n");
       }},
      {"zop e arc readme.txt", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(r.files.size(), 2u);
         EXPECT_EQ(file_or_empty(r, "readme.txt"), project().at("readme.txt"));
       }},
      {"zop x arc -hanew/", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The 13 files below new and arc.zop, which stays outside.
         EXPECT_EQ(r.files.size(), 14u);
         for (const auto& [path, bytes] : project()) {
           EXPECT_EQ(file_or_empty(r, "new/" + path), bytes) << path;
         }
       }},
      {"zop d -k arc '*.bak'",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         date_archive(s, kOld);
       },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // Without -r the pattern applies to entries without a path, so SUB\Y.BAK stays, unlike in
         // the example with -r above.
         EXPECT_EQ(entries(r), without(joined(kHere, kBelow), {"OLD.BAK"}));
         EXPECT_TRUE(contains(r.output, "\r\nOLD.BAK      \r\n"));
         EXPECT_EQ(modification_time(s, "arc.zop"), kOld);
       }},
      {"zop r arc sub/", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The entries of sub lose their path and those of src keep theirs. The list is written in
         // groups and needs sorted() to match.
         EXPECT_EQ(entries(r),
                   sorted({"A.C", "APP.LOG", "B.C", "OLD.BAK", "OLD.TXT", "READ.ME", "README.TXT",
                           "X.OBJ", "S.C", "T.TXT", "Y.BAK", "SRC\\MAIN.C", "SRC\\LIB\\UTIL.C"}));
       }},
      {"zop l arc '*.txt'", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_TRUE(contains(r.output, "\r\nOLD.TXT "));
         EXPECT_TRUE(contains(r.output, "\r\nREADME.TXT "));
         // T.TXT lies in sub and must not be listed. The blank behind the name and the letter
         // before the dot keep OLD.TXT and README.TXT from matching this piece.
         EXPECT_FALSE(contains(r.output, "T.TXT "));
         EXPECT_TRUE(contains(r.output, "\r\n2 file(s)"));
       }},
      {"zop n arc old.txt",
       [](CliSandbox& s, CliRun& run) {
         archive_project(s);
         // The answer to the question for the new name; the entry keeps its place among the others
         // but is compared by name alone.
         run.input = "new.txt\n";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), joined(without(kHere, {"OLD.TXT"}), joined(kBelow, {"NEW.TXT"})));
       }},

      // Section 3: the options.
      {"zop a -hasrc/ ../arc '*.c'", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         // The base directory src is entered before the archive name is used, so ../arc puts the
         // archive beside src, where entries() finds it.
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), Names({"MAIN.C"}));
         EXPECT_FALSE(r.files.contains("src/arc.zop"));
       }},
      {"zop x -hanew/ arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         // The option comes before the archive name here, so the program already stands in new
         // when it looks for arc.zop and cannot find it. In `x arc -hanew/` the name comes first
         // and the run succeeds. The new directory is left behind, and arc.zop is the one file.
         EXPECT_EQ(r.exit_status, 2);
         EXPECT_TRUE(contains(r.output, "\r\nCan't open as source ARC.ZOP      \r\n"));
         EXPECT_TRUE(r.directories.contains("new"));
         EXPECT_EQ(r.files.size(), 1u);
       }},
      {"zop e arc -haout/", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The eight files without a path and arc.zop; entries below a directory need -r or the
         // command x.
         EXPECT_EQ(r.files.size(), 9u);
         for (std::string path : {"readme.txt", "read.me", "a.c", "x.obj", "app.log"}) {
           EXPECT_EQ(file_or_empty(r, "out/" + path), project().at(path)) << path;
         }
       }},
      {"zop a -hw/tmp/ arc",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         s.make_directory("tmp");
         // A list file that went to the current directory would now meet a directory of its name,
         // so success shows that the work files went to tmp.
         block_work_files_here(s);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
       }},
      {"zop a -hd arc",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         s.write_file("Long notes.txt", "notes\r\n");
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The blank is dropped, the first six letters are kept in upper case and ~1 is added,
         // which gives 8 characters with the extension unchanged.
         EXPECT_EQ(entries(r), joined(kHere, {"LONGNO~1.TXT"}));
         EXPECT_NE(r.output.find("\r\n  Long notes.txt as LONGNO~1.TXT\r\n"), std::string::npos);
       }},
      {"zop l -hs2 arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // Eight entries match and the first two are skipped, which leaves 6.
         EXPECT_TRUE(contains(r.output, "\r\n6 file(s)"));
       }},
      {"zop e -ht1 arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // One extracted file and arc.zop.
         EXPECT_EQ(r.files.size(), 2u);
         EXPECT_TRUE(contains(r.output, "\r\n1 file(s)"));
       }},
      {"zop a arc -unames.lst",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         s.write_file("names.lst", "A.C\r\nREAD.ME\r\n");
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), Names({"A.C", "READ.ME"}));
       }},
      {"zop l arc -fall.lst", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         std::string list = file_or_empty(r, "all.lst");
         // One line for each of the eight entries without a path.
         EXPECT_EQ(count_of(list, "\r\n"), 8u);
         EXPECT_TRUE(contains(list, "README  TXT") || contains(list, "README.TXT")) << list;
       }},
      {"zop a arc '*.*' -x '*.obj'", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), without(kHere, {"X.OBJ"}));
       }},
      {"zop a -v?1440k a:arc", project_and_drive_a,
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r, "floppy/arc.zop"), kHere);
       }},
      {"zop a -s arc src/", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), Names({"SRC\\LIB\\UTIL.C", "SRC\\MAIN.C"}));
       }},
      {"zop l -a arc.z01",
       [](CliSandbox& s, CliRun&) {
         // Bytes that look random and, with -m0, are stored as they are, so that 100000 of them
         // need a second volume with -v. The top byte of the state is used because the low bits of
         // such a generator repeat after short periods. The start value is fixed, so each run gets
         // the same file.
         std::string noise;
         uint32_t state = 12345;
         for (int i = 0; i < 100000; ++i) {
           state = state * 1103515245 + 12345;
           noise += static_cast<char>(state >> 24);
         }
         s.write_file("big.bin", noise);
         zop(s, {"a", "-v", "-m0", "arc", "big.bin"});
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_TRUE(contains(r.output, "\r\nBIG.BIN "));
         EXPECT_TRUE(contains(r.output, "\r\n1 file(s)"));
       }},
      {"zop a -bd arc",
       [](CliSandbox& s, CliRun& run) {
         write_project(s);
         s.make_directory("d");
         block_work_files_here(s);
         // Drive D is a directory of the sandbox and the current one is blocked, so -bd must have
         // sent the work files to the drive.
         run.environment["ZOP_DRIVE_D"] = s.root() + "/d";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
       }},
      {"zop l -+ arc",
       [](CliSandbox& s, CliRun& run) {
         archive_project(s);
         // -hs8 would skip all eight entries. With -+ the variable is ignored, so eight are listed
         // and the notice about ZOP_SW is absent.
         run.zop_sw = "-hs8";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_FALSE(contains(r.output, "ZOP_SW"));
         EXPECT_TRUE(contains(r.output, "\r\n8 file(s)"));
       }},
      {"zop l -wh arc", [](CliSandbox& s, CliRun&) { archive_project_with_hidden_entry(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_FALSE(contains(r.output, "HIDDEN.TXT"));
         EXPECT_TRUE(contains(r.output, "\r\n8 file(s)"));
       }},
      {"zop l -q arc",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         // A second entry of the same name, so both lines for A.C must appear and the count goes
         // from 8 to 9.
         append_to_archive(s, entry("A.C").data("again").bytes());
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(count_of(r.output, "\r\nA.C "), 2u);
         EXPECT_TRUE(contains(r.output, "\r\n9 file(s)"));
       }},
      {"zop v -n arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The path lines are left out, but the entries below the directories are still listed and
         // counted.
         EXPECT_FALSE(contains(r.output, "SUB\\"));
         EXPECT_TRUE(contains(r.output, "\r\nS.C "));
         EXPECT_TRUE(contains(r.output, "\r\n13 file(s)"));
       }},
      {"zop a arc -- -x", [](CliSandbox& s, CliRun&) { s.write_file("-x", "dash\r\n"); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // Behind "--" the word -x is a file name and not the option for leaving files out.
         EXPECT_EQ(entries(r), Names({"-X"}));
       }},
      {"zop e -y arc",
       [](CliSandbox& s, CliRun& run) {
         archive_project(s);
         s.write_file("read.me", "changed\r\n");
         // A single key without a line end; read.me is the one file in the way, so one answer is
         // enough.
         run.input = "y";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "read.me"), project().at("read.me"));
       }},
      {"zop x -hy arc",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         // Two files are in the way and no input is given, so the run can finish only if -hy
         // replaces them without asking.
         s.write_file("a.c", "changed\r\n");
         s.write_file("sub/s.c", "changed\r\n");
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         for (const auto& [path, bytes] : project()) EXPECT_EQ(file_or_empty(r, path), bytes);
       }},
      {"zop a -hf arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The path as the archive has it: upper case, with backslashes and one at the end. The
         // sandbox's root differs between runs, so the expected text has to be built from it.
         std::string path = s.root() + "/";
         for (char& c : path) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"), true);
         ASSERT_EQ(contents.entries.size(), 8u);
         for (const ArchivedEntry& entry : contents.entries) {
           EXPECT_EQ(entry.drive, 0);  // the default drive, since none was named
           EXPECT_EQ(entry.path, path);
         }
         // Extracted with -hf from elsewhere, a file goes back where it was.
         fs::remove(fs::path(s.root()) / "a.c");
         s.make_directory("elsewhere");
         CliRun back;
         back.arguments = {"x", "-hf", "../arc", "a.c"};
         back.working_directory = "elsewhere";
         CliResult extracted = s.run(back);
         EXPECT_EQ(extracted.exit_status, 0) << extracted.output;
         EXPECT_EQ(file_or_empty(extracted, "a.c"), project().at("a.c"));
         EXPECT_FALSE(extracted.directories.contains("elsewhere/tmp"));
       }},
      {"zop e -gMyWord arc", [](CliSandbox& s, CliRun&) { archive_project(s, {"-gMyWord"}); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "readme.txt"), project().at("readme.txt"));
         EXPECT_TRUE(contains(r.output, "\r\n8 file(s)"));
       }},
      {"zop d -k arc x.obj",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         date_archive(s, kOld);
       },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), without(joined(kHere, kBelow), {"X.OBJ"}));
         EXPECT_EQ(modification_time(s, "arc.zop"), kOld);
       }},
      {"zop a -l arc",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         s.write_file("read.me", "Read me first.\r\n", kNew);
       },
       [](CliSandbox& s, const CliResult& r) {
         // The archive must carry the time of its newest entry. Only read.me has kNew; the other
         // files are older and the run itself is later.
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(modification_time(s, "arc.zop"), kNew);
       }},
      {"zop u -hb arc",
       [](CliSandbox& s, CliRun&) {
         archive_and_keep_project(s);
         // A copy from before the run, since u replaces arc.zop. The backup must equal it byte for
         // byte.
         s.write_file("old.zip", read_file(s, "arc.zop"));
         s.write_file("readme.txt", "newer\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "arc.bak"), file_or_empty(r, "old.zip"));
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(decoded(*find_entry(contents, "README.TXT")), "newer\r\n");
       }},
      {"zop u -hk arc",
       [](CliSandbox& s, CliRun&) {
         archive_and_keep_project(s);
         s.write_file("readme.txt", "newer\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // With -hk the backup is deleted once the update has succeeded, in contrast to -hb above.
         EXPECT_FALSE(r.files.contains("arc.bak"));
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(decoded(*find_entry(contents, "README.TXT")), "newer\r\n");
       }},
      {"zop e -on arc",
       [](CliSandbox& s, CliRun&) {
         archive_project(s);
         // One file a day older than its entry, one newer and the others missing: the older one is
         // replaced, the newer one kept, and a missing one such as a.c is still written.
         s.write_file("readme.txt", "older\r\n", kOld - 86400);
         s.write_file("read.me", "newer\r\n", kNew);
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "readme.txt"), project().at("readme.txt"));
         EXPECT_EQ(file_or_empty(r, "read.me"), "newer\r\n");
         EXPECT_EQ(file_or_empty(r, "a.c"), project().at("a.c"));
       }},
      {"zop e -d arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "readme.txt"), project().at("readme.txt"));
         // What was extracted is deleted from the archive, so the entries with a path are left.
         EXPECT_EQ(entries(r), kBelow);
       }},
      {"zop x -i arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(file_or_empty(r, "util.c"), project().at("src/lib/util.c"));
         EXPECT_EQ(file_or_empty(r, "s.c"), project().at("sub/s.c"));
         // With the paths ignored, the 13 files land side by side next to arc.zop. This works
         // because no two names in the project are the same.
         EXPECT_TRUE(r.directories.empty());
         EXPECT_EQ(r.files.size(), 14u);
       }},
      {"zop a -jr arc",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         make_read_only(s, "a.c");
       },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         EXPECT_EQ(find_entry(contents, "A.C")->header.flags & format::kFlagReadOnly, 0);
         // The counterpart without -jr, made from the same file: it must have the read-only flag,
         // or the check before would pass even if the attribute was never seen.
         CliResult plain = zop(s, {"a", "plain", "a.c"});
         EXPECT_EQ(read_archive(file_or_empty(plain, "plain.zop")).entries.at(0).header.flags &
                       format::kFlagReadOnly,
                   format::kFlagReadOnly);
       }},
      {"zop a -hustd.dic arc",
       [](CliSandbox& s, CliRun&) {
         write_project(s);
         // The same text as readme.txt, so the file can be coded almost entirely as a repeat of
         // the dictionary. The check compares its length with that of an archive made without one.
         s.write_file("std.dic", numbered_lines(300));
       },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         CliResult plain = zop(s, {"a", "plain", "readme.txt"});
         EXPECT_LT(find_entry(contents, "README.TXT")->data.size(),
                   read_archive(file_or_empty(plain, "plain.zop")).entries.at(0).data.size());
         // The dictionary is not part of the compressed data, so the test of the archive has to be
         // given it again.
         CliResult tested = s.run({"t", "-hustd.dic", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
       }},
      {"zop a -ho arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
         CliResult tested = s.run({"t", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
       }},
      {"zop a -0 arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         CliResult tested = s.run({"t", "-0", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
         // Shows that the option is needed for reading too: the archive that passes with -0 fails
         // without it.
         EXPECT_NE(s.run({"t", "arc"}).exit_status, 0);
       }},
      {"zop a -p arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The trial lengths stay; the kilobyte count of the passes is gone.
         EXPECT_TRUE(contains(r.output, "Adding A.C          8 bytes original .10;.10;.8 "));
         EXPECT_TRUE(contains(r.output, "Adding README.TXT   6492 .392;"));
         EXPECT_FALSE(contains(r.output, "1K"));
       }},
      {"zop a -hj1 arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
         // One file at a time gives what several at once give.
         const std::string one = r.files.at("arc.zop");
         // The first archive lies in the sandbox by now and is left out with -x, so both runs
         // compress the same files. The archives must then be equal byte for byte.
         CliResult several = s.run({"a", "-hj4", "arc4", "*.*", "-xarc.zop"});
         EXPECT_EQ(several.files.at("arc4.zop"), one);
         // The reports are compared from the first "Adding" on, as the lines before it name
         // different archives.
         EXPECT_EQ(several.output.substr(several.output.find("Adding")),
                   r.output.substr(r.output.find("Adding")));
       }},
      {"zop a -m3 arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
         // A ";" separates the trial lengths of further passes, so none means a single pass.
         EXPECT_EQ(count_of(r.output, ";"), 0u);
       }},
      {"zop a -c arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r), kHere);
         EXPECT_EQ(count_of(r.output, ";"), 0u);
       }},
      {"zop a -1 arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         CliResult tested = s.run({"t", "-1", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
       }},
      {"zop a -hx arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // Read without the option, and smaller than the written method's.
         CliResult tested = s.run({"t", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
         // arc.zop is left out so that the second archive holds the same files and the sizes can
         // be compared.
         CliResult plain = s.run({"a", "plain", "*.*", "-xarc.zop"});
         EXPECT_EQ(plain.exit_status, 0) << plain.output;
         EXPECT_LT(tested.files.at("arc.zop").size(), plain.files.at("plain.zop").size());
       }},
      {"zop a -2 arc", [](CliSandbox& s, CliRun&) { write_project(s); },
       [](CliSandbox& s, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         CliResult tested = s.run({"t", "-2", "arc"});
         EXPECT_EQ(tested.exit_status, 0) << tested.output;
       }},
      {"zop t -! arc",
       [](CliSandbox& s, CliRun&) {
         // The checksum is set to 1 by hand, which is wrong for "abc"; the 3 in the message is the
         // length of the data. The bell that ends this message without -! must be absent.
         s.write_file("arc.zop", build_archive({entry("BAD.TXT").data("abc").checksum(1)}));
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 1);
         EXPECT_TRUE(contains(r.output, "3 CRC fails !!!\r\n"));
         EXPECT_FALSE(contains(r.output, "\a"));
       }},
      {"zop s -hp40 arc",
       [](CliSandbox& s, CliRun& run) {
         archive_project(s);
         // More answers than the seven questions need, so the run does not depend on the end of
         // the input.
         for (int i = 0; i < 20; ++i) run.input += "n\n";
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         // The 300 lines of readme.txt alone fill seven pages of 40, which is 280 lines. The last
         // line must still appear, as the answer n goes on printing.
         EXPECT_EQ(count_of(r.output, " Enough text printed (yes) ?"), 7u);
         EXPECT_TRUE(contains(r.output, "line 300 of the text"));
       }},
      {"zop e -m0 arc", [](CliSandbox& s, CliRun&) { archive_project(s); },
       [](CliSandbox&, const CliResult& r) {
         ArchiveContents contents = read_archive(file_or_empty(r, "arc.zop"));
         // With -m0 the data is copied without decoding, so readme.txt comes out as the compressed
         // bytes of its entry. a.c is readable because its 8 bytes were stored.
         EXPECT_EQ(file_or_empty(r, "readme.txt"), find_entry(contents, "README.TXT")->data);
         EXPECT_EQ(file_or_empty(r, "a.c"), project().at("a.c"));
       }},

      // Section 3.6: damaged archives. Ten bytes of garbage between two
      // entries, and an entry whose data is damaged.
      {"zop t -hr arc",
       [](CliSandbox& s, CliRun&) {
         // A.TXT takes 33 bytes, 5 of them data, so the garbage begins at offset 33 and B.TXT
         // follows 10 bytes later. Both entries are sound, yet the status is 1 because bytes had
         // to be skipped.
         s.write_file("arc.zop", entry("A.TXT").data("first").bytes() + std::string(10, '\x01') +
                                     entry("B.TXT").data("second").bytes());
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 1);
         EXPECT_TRUE(contains(r.output, "5\tOK\r\n"));
         EXPECT_TRUE(contains(r.output, "6\tOK\r\n"));
         EXPECT_TRUE(contains(r.output, "\r\nSkipped 10 damaged bytes at offset 33\r\n"
                                        "Recovery: 2 entries recovered, 0 failed, 10 bytes "
                                        "skipped\r\n"));
       }},
      {"zop d -hr arc",
       [](CliSandbox& s, CliRun&) {
         // Here the second entry has a wrong checksum, so garbage and entry both go and the new
         // archive is exactly A.TXT.
         s.write_file("arc.zop", entry("A.TXT").data("first").bytes() + std::string(10, '\x01') +
                                     entry("B.TXT").data("second").checksum(1).bytes());
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 1);
         EXPECT_EQ(file_or_empty(r, "arc.zop"), entry("A.TXT").data("first").bytes());
         // The backup still has everything: 33 bytes of A.TXT, 10 of garbage and 34 of B.TXT, 77
         // in total.
         EXPECT_EQ(file_or_empty(r, "arc.bak").size(), 33u + 10u + 34u);
       }},
      {"zop x -hr -hi arc",
       [](CliSandbox& s, CliRun&) {
         s.write_file("arc.zop", entry("A.TXT").data("first").checksum(1).bytes() +
                                     entry("B.TXT").data("second").bytes());
       },
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 1);
         // The damaged file is written with "!" as the last character of its name, so it cannot be
         // taken for a good one; a.txt itself must not appear.
         EXPECT_EQ(file_or_empty(r, "a.tx!"), "first");
         EXPECT_EQ(file_or_empty(r, "b.txt"), "second");
         EXPECT_FALSE(r.files.contains("a.txt"));
       }},

      // Section 4: drives.
      {"zop a -v a:backup", project_and_drive_a,
       [](CliSandbox&, const CliResult& r) {
         EXPECT_EQ(r.exit_status, 0);
         EXPECT_EQ(entries(r, "floppy/backup.zop"), kHere);
       }},
  };
  return table;
}

class HelpExample : public ::testing::TestWithParam<Example> {};

// `prepare` runs first, because it creates the files and may change the run; the arguments are set
// after it. The program's output is added to each failure message of the check through
// SCOPED_TRACE.
TEST_P(HelpExample, DoesWhatItsTextSays) {
  const Example& example = GetParam();
  CliSandbox sandbox("zh");
  CliRun run;
  if (example.prepare) example.prepare(sandbox, run);
  run.arguments = words_of(example.command, sandbox);
  CliResult result = sandbox.run(run);
  SCOPED_TRACE(result.output);
  example.check(sandbox, result);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpExample, ::testing::ValuesIn(examples()),
                         [](const auto& info) { return case_name(info.param.command); });

// The example commands the help texts show: "zop", a letter, and what follows
// up to two blanks, a line end, a quotation mark or a parenthesis.
std::set<std::string> examples_in_the_help() {
  // Kept in a variable because the regex iterators point into the text and must not outlive it.
  std::string texts;
  for (std::string_view page : startup::usage_pages()) texts += page;
  texts += startup::long_help_text();
  std::set<std::string> found;
  // The lazy match ends at the first of the marks in the lookahead, which is not part of the
  // result. A single letter and a blank have to follow "zop ", so "one.zop two.zop" in the help
  // does not count as a command.
  const std::regex example(R"(zop [a-z] [^\r"()]*?(?=  |\r|"|\)))");
  for (auto it = std::sregex_iterator(texts.begin(), texts.end(), example);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

TEST(HelpExamples, EveryExampleOfTheHelpIsRun) {
  std::set<std::string> run;
  for (const Example& example : examples()) run.insert(example.command);
  std::set<std::string> found = examples_in_the_help();
  // Without a lower bound, an expression that no longer fits the help would find little or
  // nothing, and the loop over `found` would pass without a check.
  EXPECT_GE(found.size(), 50u);
  for (const std::string& command : found) EXPECT_TRUE(run.contains(command)) << command;
  // The reverse direction finds rows whose example has gone from the help or was reworded there.
  for (const std::string& command : run) EXPECT_TRUE(found.contains(command)) << command;
}

// Blocks of 700 random bytes that come back, each between other random
// bytes: matches longer than the default word size, shorter than 1024.
std::string repeated_blocks() {
  uint32_t state = 7;
  // `state` is captured by reference, so each call goes on in the sequence and the fillers differ
  // from each other.
  auto noise = [&](int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      state = state * 1103515245 + 12345;
      bytes += static_cast<char>(state >> 24);
    }
    return bytes;
  };
  const std::string block = noise(700);
  std::string text;
  // Six times 700 + 40 bytes, 4440 in total. The fillers between the blocks keep two blocks from
  // joining into one longer match.
  for (int i = 0; i < 6; ++i) text += block + noise(40);
  return text;
}

// An option of the help's option lists with its example, run: the archive
// it makes is tested with the option given again, and, where the help says
// it must be given again, fails without it.
struct OptionExample {
  std::string option;  // as the help shows it after its default
  bool give_again;
};

const std::vector<OptionExample>& option_examples() {
  // With `true` the archive has to fail when it is tested without the option, with `false` it has
  // to pass, so a wrong value here fails in either direction.
  static const std::vector<OptionExample> table = {
      {"-hc1024", true}, {"-hz30", true},   {"-t8", false},   {"-z3", false},   {"-e256", false},
      {"-h0300", false}, {"-h3100", false}, {"-h410", false}, {"-h520", false},
  };
  return table;
}

class HelpOptionExample : public ::testing::TestWithParam<OptionExample> {};

TEST_P(HelpOptionExample, CompressesSoThatItExtractsAsTheHelpSays) {
  const OptionExample& example = GetParam();
  CliSandbox sandbox("zh");
  // Two kinds of input: text with short repeats and the blocks with long ones, so that options for
  // the length of a match have something to work on.
  sandbox.write_file("text.txt", numbered_lines(3000));
  sandbox.write_file("blocks.bin", repeated_blocks());
  zop(sandbox, {"a", example.option, "arc"});
  CliResult again = sandbox.run({"t", example.option, "arc"});
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_TRUE(contains(again.output, "\r\n2 file(s)")) << again.output;
  // Compares two truth values: the run without the option fails exactly if the option must be
  // given again.
  EXPECT_EQ(sandbox.run({"t", "arc"}).exit_status != 0, example.give_again);
}

INSTANTIATE_TEST_SUITE_P(Help, HelpOptionExample, ::testing::ValuesIn(option_examples()),
                         [](const auto& info) { return case_name(info.param.option); });

TEST(HelpOptionExamples, SkipAndTakeBytesOfEachFile) {
  CliSandbox sandbox("zh");
  const std::string text = numbered_lines(300);
  sandbox.write_file("text.txt", text);
  CliResult skipped = zop(sandbox, {"a", "-hn512", "skip", "text.txt"});
  const ArchiveContents skip = read_archive(file_or_empty(skipped, "skip.zop"));
  // The entry's length is that of the part read: 6492 - 512 = 5980 bytes.
  EXPECT_EQ(skip.entries.at(0).header.original_length, text.size() - 512);
  EXPECT_EQ(decoded(skip.entries.at(0)), text.substr(512));
  CliResult taken = zop(sandbox, {"a", "-hl!0", "take", "text.txt"});
  const ArchiveContents take = read_archive(file_or_empty(taken, "take.zop"));
  // Here the header keeps the full 6492 although no byte of data is stored, unlike the length
  // after -hn512.
  EXPECT_EQ(take.entries.at(0).header.original_length, text.size());
  EXPECT_EQ(take.entries.at(0).data, "");
}

// "-o0n": skip where the destination is missing (0) or as new or newer (N),
// so only older files are overwritten; "-o" always overwrites, "-oq" asks.
TEST(HelpOptionExamples, OverwriteConditionsOfTheUsagePageAndTheLongHelp) {
  // Each call has a sandbox of its own, so an option does not see files that an earlier one
  // extracted. readme.txt is a day older than its entry, read.me newer, and the other six files
  // are missing.
  auto extract = [](const std::string& option, const std::string& input) {
    CliSandbox sandbox("zh");
    archive_project(sandbox);
    sandbox.write_file("readme.txt", "older\r\n", kOld - 86400);
    sandbox.write_file("read.me", "newer\r\n", kNew);
    CliRun run;
    run.arguments = {"e", option, "arc"};
    run.input = input;
    return sandbox.run(run);
  };
  CliResult only_older = extract("-o0n", "");
  EXPECT_EQ(only_older.exit_status, 0);
  EXPECT_EQ(file_or_empty(only_older, "readme.txt"), project().at("readme.txt"));
  EXPECT_EQ(file_or_empty(only_older, "read.me"), "newer\r\n");
  // arc.zop, readme.txt and read.me: the six missing files are not created, which is the effect of
  // the 0.
  EXPECT_EQ(only_older.files.size(), 3u);
  CliResult always = extract("-o", "");
  EXPECT_EQ(always.exit_status, 0);
  EXPECT_EQ(file_or_empty(always, "read.me"), project().at("read.me"));
  EXPECT_EQ(always.files.size(), 9u);
  std::string answers;
  // One "n" for each of the eight entries without a path. The questions also come for the six
  // missing files, and none of them is created.
  for (int i = 0; i < 8; ++i) answers += "n\n";
  CliResult asked = extract("-oq", answers);
  EXPECT_EQ(count_of(asked.output, kAsk), 8u);
  EXPECT_EQ(asked.files.size(), 3u);
}

// The option examples of the help texts: an option at the end of a line,
// after its default in brackets or after "Example:".
std::set<std::string> option_examples_in_the_help() {
  std::string texts;
  for (std::string_view page : startup::usage_pages()) texts += page;
  texts += startup::long_help_text();
  std::set<std::string> found;
  // The group holds the option alone, without the bracket or "Example: " before it: "]  -hc1024"
  // at a line end gives "-hc1024". An option with more text behind it on its line is not taken.
  const std::regex example(R"((?:\]  |Example: )(-[^ \r]+)\r\n)");
  for (auto it = std::sregex_iterator(texts.begin(), texts.end(), example);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

TEST(HelpOptionExamples, EveryOptionExampleOfTheHelpIsRun) {
  // Written by hand, so an example checked in a test of its own has to be added here as well.
  std::set<std::string> run = {"-hn512", "-hl!0", "-o0n"};  // the tests above
  for (const OptionExample& example : option_examples()) run.insert(example.option);
  std::set<std::string> found = option_examples_in_the_help();
  // Nine options of the table and the three above make 12. As everything found must be among them,
  // at least 12 found means that all of them are in the help.
  EXPECT_GE(found.size(), 12u);
  for (const std::string& option : found) EXPECT_TRUE(run.contains(option)) << option;
}

// The claim tests look for whole sentences in this form; the tests of command lines search the raw
// text with its indents and line ends.
std::string flowed_help() { return flowed(startup::long_help_text()); }

TEST(HelpExamples, TheRecommendedSettingsPutTheWorkFilesElsewhere) {
  std::string help(startup::long_help_text());
  // Ties the test to the help: if the recommended line changes there, the test stops here instead
  // of checking settings that are no longer recommended.
  ASSERT_TRUE(contains(help, "      export ZOP_DRIVE_D=/tmp ZOP_SW=-m3-hk-bD\r\n"));
  ASSERT_TRUE(contains(help, "      export ZOP_SW=-m3-hk-hw/tmp/\r\n"));
  for (bool by_drive : {true, false}) {
    SCOPED_TRACE(by_drive);
    CliSandbox sandbox("zh");
    write_project(sandbox);
    sandbox.make_directory("tmp");
    // Both ways have to move the work files away from the current directory, where the list file
    // could not be created.
    block_work_files_here(sandbox);
    CliRun run;
    run.arguments = {"a", "arc"};
    if (by_drive) {
      // The help's /tmp is replaced by a directory of the sandbox. In ZOP_SW the options follow
      // each other without blanks, and the path comes last.
      run.environment["ZOP_DRIVE_D"] = sandbox.root() + "/tmp";
      run.zop_sw = "-m3-hk-bD";
    } else {
      run.zop_sw = "-m3-hk-hw" + sandbox.root() + "/tmp/";
    }
    CliResult result = sandbox.run(run);
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(entries(result), kHere);
    EXPECT_EQ(count_of(result.output, ";"), 0u);  // -m3 compresses in one pass
  }
}

TEST(HelpExamples, ArchivesCopiedEndToEndAreOneArchive) {
  ASSERT_TRUE(
      contains(std::string(startup::long_help_text()), "      cat one.zop two.zop >both.zop\r\n"));
  CliSandbox sandbox("zh");
  write_project(sandbox);
  zop(sandbox, {"a", "one", "a.c"});
  CliResult two = zop(sandbox, {"a", "two", "read.me"});
  // The result of the second run holds both archives, since the two runs share the sandbox. The
  // bytes are joined as cat would do it.
  sandbox.write_file("both.zop", file_or_empty(two, "one.zop") + file_or_empty(two, "two.zop"));
  CliResult result = zop(sandbox, {"t", "both"});
  EXPECT_TRUE(contains(result.output, "Testing A.C          8\tOK\r\n"));
  EXPECT_TRUE(contains(result.output, "Testing READ.ME      16\tOK\r\n"));
  EXPECT_TRUE(contains(result.output, "\r\n2 file(s)"));
}

TEST(HelpClaims, GarblingWithoutAPasswordOnlySwitchesTheFlag) {
  ASSERT_TRUE(contains(flowed_help(),
                       "Without -g only the garbled flag is switched over; the data "
                       "stays as it is."));
  CliSandbox sandbox("zh");
  archive_project(sandbox);
  // Read before the first run, because g changes arc.zop in place.
  const ArchiveContents before = read_archive(read_file(sandbox, "arc.zop"));
  CliResult once = zop(sandbox, {"g", "-r", "arc"});
  EXPECT_EQ(count_of(once.output, " was garbled\r\n"), 13u);
  const ArchiveContents after = read_archive(file_or_empty(once, "arc.zop"));
  // Asserted because the loop uses the same index for both lists.
  ASSERT_EQ(after.entries.size(), before.entries.size());
  for (size_t i = 0; i < after.entries.size(); ++i) {
    EXPECT_EQ(after.entries[i].header.flags, before.entries[i].header.flags | format::kFlagGarbled);
    EXPECT_EQ(after.entries[i].data, before.entries[i].data);
  }
  // A second run turns the flag off again. The message can only say "if the password was correct",
  // as the flag does not tell whether the data is readable.
  CliResult twice = zop(sandbox, {"g", "-r", "arc"});
  EXPECT_EQ(count_of(twice.output, " was ungarbled (if the password was correct)\r\n"), 13u);
  EXPECT_EQ(file_or_empty(twice, "arc.zop"), read_file(sandbox, "arc.zop"));
}

TEST(HelpClaims, AWrongPasswordFailsAStoredFileAndBreaksACompressedOne) {
  std::string help = flowed_help();
  ASSERT_TRUE(contains(help, "A stored file then fails with \" CRC fails !!!\" (exit status 1)"));
  ASSERT_TRUE(contains(help, "ends the run with \"The archive is broken...\" (exit status 2)"));
  CliSandbox sandbox("zh");
  archive_project(sandbox, {"-gRight"});
  // read.me is stored, so a wrong password gives 16 wrong bytes and a failed checksum after them,
  // status 1. readme.txt is compressed, and the wrong bytes already break the decoding, which ends
  // the run with status 2.
  CliResult stored = sandbox.run({"t", "-gWrong", "arc", "read.me"});
  EXPECT_TRUE(contains(stored.output, "Testing READ.ME      16 CRC fails !!!\a\r\n"));
  EXPECT_EQ(stored.exit_status, 1);
  CliResult compressed = sandbox.run({"t", "-gWrong", "arc", "readme.txt"});
  EXPECT_TRUE(contains(compressed.output, "Testing README.TXT   \r\nThe archive is broken..."));
  EXPECT_EQ(compressed.exit_status, 2);
}

}  // namespace
}  // namespace zop::fixtures
