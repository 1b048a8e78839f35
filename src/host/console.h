// The console of the POSIX host: buffered standard output, line and key
// input from standard input, the terminal's mode for single keys.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zop::host {

class Console {
 public:
  Console(int input_fd, int output_fd);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void write_text(const char* data, size_t count);
  void write_raw(const uint8_t* data, size_t count);
  void flush();
  std::optional<std::string> read_line();
  std::optional<char> read_key(bool echo);
  void discard_typeahead();

 private:
  // Reads more of standard input into the buffer; false at its end or when a
  // break interrupted the read.
  bool fill();
  std::optional<uint8_t> next_byte();
  std::optional<char> read_terminal_key();

  int input_fd_;
  int output_fd_;
  bool input_is_terminal_;
  std::string output_;
  std::string input_;
  size_t input_at_ = 0;
  bool input_ended_ = false;
};

}  // namespace zop::host
