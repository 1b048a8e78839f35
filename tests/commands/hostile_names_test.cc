// Archive entries whose names the CR LF list file cannot hold as they are
// (a line feed in them, a second dot): every command that
// selects from the archive names each one, works on the others, and ends
// with status 1 instead of hiding them.
#include <gtest/gtest.h>

#include "commands/command_fixture.h"

namespace zop::fixtures {
namespace {

const std::string kUnlisted = "Name the list file cannot hold, not processed: ";

// A stored entry whose 11-byte name field is `eleven`, byte for byte.
std::string raw_named(std::string_view eleven, const std::string& data) {
  std::string bytes = entry("X").data(data).bytes();
  bytes.replace(0, 11, eleven);
  return bytes;
}

TEST(HostileNames, AreNamedAndCountedAsNotProcessedByEveryCommand) {
  CliSandbox sandbox;
  sandbox.write_file("arc.zop", raw_named(std::string("A\r\nB    TXT", 11), "crlf") +
                                    entry("GOOD.TXT").data("good").bytes() +
                                    raw_named(std::string("LF\n     TXT", 11), "lf") +
                                    raw_named(std::string("NAME    A.B", 11), "dot"));
  const std::string reports =
      kUnlisted + "A??B.TXT\r\n" + kUnlisted + "LF?.TXT\r\n" + kUnlisted + "NAME.A.B\r\n";
  const struct {
    std::vector<std::string> arguments;
    std::string processed;  // what shows that GOOD.TXT was worked on
  } cases[] = {
      {{"l", "arc"}, "GOOD.TXT"},
      {{"v", "arc"}, "GOOD.TXT"},
      {{"t", "arc"}, "Testing " + field("GOOD.TXT") + "4\tOK\r\n"},
      {{"e", "arc"}, "Extracting " + field("GOOD.TXT") + "4\tOK\r\n"},
      {{"d", "arc"}, "\r\n" + field("GOOD.TXT") + "\r\n"},
  };
  for (const auto& c : cases) {
    CliResult result = sandbox.run(c.arguments);
    EXPECT_NE(result.output.find(reports), std::string::npos) << c.arguments[0] << result.output;
    EXPECT_NE(result.output.find(c.processed), std::string::npos)
        << c.arguments[0] << result.output;
    EXPECT_EQ(result.exit_status, 1) << c.arguments[0];
  }
}

}  // namespace
}  // namespace zop::fixtures
