// The console over pipes: what reaches standard output, what comes back from
// standard input.
#include "host/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "host/signals.h"

namespace zop::host {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe(output_), 0);
    ::fcntl(output_[0], F_SETFL, O_NONBLOCK);
    // The console holds one end of each pipe and the test the other. The output's read end is
    // non-blocking because its write end stays open: reading an empty pipe would otherwise wait
    // forever.
    console_ = std::make_unique<Console>(input_[0], output_[1]);
  }
  void TearDown() override {
    // The console goes first, while its descriptors are still open.
    console_.reset();
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Types `text` and ends the input.
  void type(const std::string& text) {
    ASSERT_EQ(::write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(input_[1]);
    // The -1 keeps TearDown() from closing this descriptor a second time.
    input_[1] = -1;
  }
  // Drains the pipe, so each call returns only what has arrived since the last one.
  std::string written() {
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(output_[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
    return out;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  std::unique_ptr<Console> console_;
};

TEST_F(ConsoleTest, TextIsConvertedRawIsNotAndBothWaitForAFlush) {
  console_->write_text("caf\x82\r\n", 6);
  const uint8_t raw[] = {0x82, 'x'};
  console_->write_raw(raw, sizeof raw);
  EXPECT_EQ(written(), "");
  console_->flush();
  // The same byte 0x82 comes out as é from the text and unchanged from the raw bytes.
  EXPECT_EQ(written(), "caf\u00e9\r\n\x82x");
}

TEST_F(ConsoleTest, LinesComeWithoutTheirEndsInCodePage437) {
  // A lone 0xE9 is not UTF-8 and passes through unconverted. An empty line is "", while the end of
  // input is nullopt, however often it is asked for.
  type("caf\u00e9\r\nraw\xe9\n\nlast");
  console_->write_text("Question? ", 10);
  EXPECT_EQ(console_->read_line(), "caf\x82");
  EXPECT_EQ(written(), "Question? ");  // flushed before the read
  EXPECT_EQ(console_->read_line(), "raw\xe9");
  EXPECT_EQ(console_->read_line(), "");
  EXPECT_EQ(console_->read_line(), "last");
  EXPECT_EQ(console_->read_line(), std::nullopt);
  EXPECT_EQ(console_->read_line(), std::nullopt);
}

TEST_F(ConsoleTest, AKeyFromAPipeIsOneByteAndTypeaheadStays) {
  type("yn");
  console_->discard_typeahead();
  EXPECT_EQ(console_->read_key(true), 'y');
  EXPECT_EQ(console_->read_key(false), 'n');
  EXPECT_EQ(console_->read_key(true), std::nullopt);
  // Only the key read with true is echoed.
  EXPECT_EQ(written(), "y");
}

TEST_F(ConsoleTest, LinesAndKeysShareOneInput) {
  type("a\nbc\n");
  EXPECT_EQ(console_->read_key(false), 'a');
  // The key took just the "a", so the line feed left behind ends an empty line.
  EXPECT_EQ(console_->read_line(), "");
  EXPECT_EQ(console_->read_line(), "bc");
}

TEST_F(ConsoleTest, ABreakEndsAWaitingRead) {
  install_break_handlers();
  // Input stays open and empty: only the break can end the read.
  std::atomic<bool> done = false;
  const pthread_t reader = ::pthread_self();
  std::thread breaker([&] {
    // A single signal could arrive before the read has begun, so it is repeated every 10 ms until
    // the read returns.
    while (!done) {
      ::pthread_kill(reader, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_EQ(console_->read_line(), std::nullopt);
  done = true;
  // Joining first ensures that no further signal records a break after the clearing below.
  breaker.join();
  EXPECT_TRUE(break_recorded());
  // With the break still pending, no read waits.
  EXPECT_EQ(console_->read_key(false), std::nullopt);
  clear_recorded_break();
}

}  // namespace
}  // namespace zop::host
