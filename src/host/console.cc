/*
 * Buffers console output and input over two descriptors and converts between code page 437 and
 * UTF-8 on the way. Output gathers until it reaches 16 KiB or a line or key is asked for, so a
 * prompt is on screen before the wait. Lines and keys draw on one input buffer through next_byte,
 * which calls fill once everything is consumed; bytes left over from one read serve the next. End
 * of input, or a read error, is remembered for good, while a break only fails the current read.
 */
#include "host/console.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "host/host.h"
#include "host/signals.h"

namespace zop::host {
namespace {

constexpr size_t kOutputFlushSize = 16 * 1024;
constexpr size_t kInputChunk = 4096;
// A typed line longer than this keeps its first part; the rest is dropped.
constexpr size_t kLongestLine = 64 * 1024;

// The length of the UTF-8 sequence a lead byte starts (1 for anything else).
size_t utf8_sequence_length(uint8_t lead) {
  // 0xC0, 0xC1 and bytes from 0xF5 up never begin well-formed UTF-8, so they stand alone and no
  // further bytes are awaited for them.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Puts the terminal into non-canonical mode without echo for as long as it
// lives; the old mode comes back on every way out.
class SingleKeyMode {
 public:
  explicit SingleKeyMode(int fd) : fd_(fd) {
    // When the mode can't be read, active_ stays false and the destructor leaves the terminal
    // alone.
    if (tcgetattr(fd_, &saved_) != 0) return;
    struct termios raw = saved_;
    raw.c_lflag &= ~(ICANON | ECHO);
    // A read returns as soon as one byte is there and waits without a time limit until then.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~SingleKeyMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  SingleKeyMode(const SingleKeyMode&) = delete;
  SingleKeyMode& operator=(const SingleKeyMode&) = delete;

 private:
  int fd_;
  struct termios saved_ = {};
  bool active_ = false;
};

}  // namespace

Console::Console(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd), input_is_terminal_(isatty(input_fd) == 1) {}

Console::~Console() { flush(); }

void Console::write_text(const char* data, size_t count) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
  // Code page 437 is ASCII below 0x80.
  if (std::all_of(bytes, bytes + count, [](unsigned char c) { return c < 0x80; })) {
    output_.append(data, count);
  } else {
    output_ += cp437_to_utf8(std::string(data, count));
  }
  if (output_.size() >= kOutputFlushSize) flush();
}

void Console::write_raw(const uint8_t* data, size_t count) {
  output_.append(reinterpret_cast<const char*>(data), count);
  if (output_.size() >= kOutputFlushSize) flush();
}

void Console::flush() {
  size_t done = 0;
  while (done < output_.size()) {
    const ssize_t written = ::write(output_fd_, output_.data() + done, output_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // output errors are ignored
    done += static_cast<size_t>(written);
  }
  // Cleared after a failed write too, so text that can't be delivered is dropped and not tried
  // again.
  output_.clear();
}

bool Console::fill() {
  if (input_ended_) return false;
  char chunk[kInputChunk];
  while (true) {
    if (break_recorded()) return false;
    const ssize_t got = ::read(input_fd_, chunk, sizeof chunk);
    if (got > 0) {
      input_.erase(0, input_at_);
      input_at_ = 0;
      input_.append(chunk, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;  // a break ends the loop above
    input_ended_ = true;
    return false;
  }
}

std::optional<uint8_t> Console::next_byte() {
  if (input_at_ == input_.size() && !fill()) return std::nullopt;
  return static_cast<uint8_t>(input_[input_at_++]);
}

std::optional<std::string> Console::read_line() {
  flush();
  std::string line;
  bool any = false;
  while (true) {
    const std::optional<uint8_t> byte = next_byte();
    if (!byte) {
      // A last line without a newline is still delivered: "abc" and then the end of input gives
      // "abc". After a break the part already typed is discarded.
      if (!any || break_recorded()) return std::nullopt;
      break;
    }
    any = true;
    if (*byte == '\n') break;
    if (line.size() < kLongestLine) line += static_cast<char>(*byte);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return utf8_to_cp437(line);
}

std::optional<char> Console::read_terminal_key() {
  SingleKeyMode mode(input_fd_);
  const std::optional<uint8_t> lead = next_byte();
  if (!lead) return std::nullopt;
  std::string typed(1, static_cast<char>(*lead));
  const size_t length = utf8_sequence_length(*lead);
  while (typed.size() < length) {
    const std::optional<uint8_t> byte = next_byte();
    if (!byte) return std::nullopt;
    typed += static_cast<char>(*byte);
  }
  const std::string key = utf8_to_cp437(typed);
  // A typed é arrives as C3 A9 and becomes the single byte 0x82. A character the code page lacks
  // keeps its several bytes, and only the first is returned.
  return key.size() == 1 ? key[0] : typed[0];
}

std::optional<char> Console::read_key(bool echo) {
  flush();
  std::optional<char> key;
  if (input_is_terminal_) {
    key = read_terminal_key();
  } else if (const std::optional<uint8_t> byte = next_byte()) {
    // Redirected input is taken byte by byte without conversion, so a newline counts as a key.
    key = static_cast<char>(*byte);
  }
  if (key && echo) {
    write_text(&*key, 1);
    flush();
  }
  return key;
}

void Console::discard_typeahead() {
  // Redirected input is kept, since its bytes are not typeahead. For a terminal both the system's
  // queue and the bytes already read into input_ have to go.
  if (!input_is_terminal_) return;
  tcflush(input_fd_, TCIFLUSH);
  input_.clear();
  input_at_ = 0;
}

}  // namespace zop::host
