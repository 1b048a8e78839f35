/*
 * Passes garbled bytes from a source file through the reader into a destination file, then checks
 * the plain text, the checksum and the byte count.
 */
#include "commands/entry_io.h"

#include <gtest/gtest.h>

#include "services/services_fixture.h"

namespace zop::testing {
namespace {

using EntryIoTest = ServicesTest;

TEST_F(EntryIoTest, StoredBytesReadUngarbledAndTheDestinationWritesChecksummed) {
  services::Garbler garbler;
  garbler.set_password("pw");
  std::string plain = "abc";
  std::string garbled = plain;
  garbler.apply(reinterpret_cast<uint8_t*>(garbled.data()), garbled.size());
  // Garbling the text moved the garbler on, so it must return to its starting state before the
  // reader uses it to undo the same bytes.
  garbler.restart();
  memory.add_file(0, "IN.DAT", garbled);
  services::FileRecord in = record("IN.DAT");
  services::FileRecord out = record("OUT.DAT");
  ASSERT_TRUE(files.open_as_source(in));
  ASSERT_TRUE(files.create(out));
  commands::StoredBytes reader(files, garbler, false);
  commands::CountedDestination writer(files);
  // Started ahead of the write, so the value covers these three bytes alone.
  checksum.start();
  uint8_t buffer[8];
  size_t got = reader.read(buffer, sizeof buffer);
  writer.write(buffer, got);
  files.close(out);
  EXPECT_EQ(memory.contents(0, "OUT.DAT"), plain);
  EXPECT_EQ(checksum.value(), 0xC42C3100u);
  EXPECT_EQ(writer.written(), 3u);
}

}  // namespace
}  // namespace zop::testing
