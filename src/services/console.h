// The console: every printed text, the one routine that reads an answer, the
// key waits, and the paged write through which command S shows files. All
// output goes to the host's standard output; a pending Ctrl-Break is noticed
// at every console step and takes the error exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/name_record.h"

namespace zop::services {

inline constexpr uint16_t kDefaultPageSize = 23;

// The options the console reads. A "g" answer sets assume_yes for the rest
// of the run.
struct ConsoleSettings {
  bool names_without_paths = false;       // -n
  bool single_key_answers = false;        // -y
  bool assume_yes = false;                // -hy, or the answer "g"
  uint16_t page_size = kDefaultPageSize;  // -hp
};

struct Answer {
  char key = 0;        // lower case (bit 5 set); "g" has become "a"
  bool empty = false;  // Enter alone (never in single-key mode)
};

// What a question takes when standard input has ended, so that nothing waits.
enum class AtEndOfInput {
  kSkip,   // overwrite and delete queries: "s"; the run's failure mark is set
  kAbort,  // "Retry, Ignore or Abort? ": "a"
  kEmpty,  // the pager, the rename dialogue, "Press ENTER to continue: "
};

class Console {
 public:
  Console(host::Host& host, ConsoleSettings& settings, bool& failure_mark)
      : host_(host), settings_(settings), failure_mark_(failure_mark) {}

  // Takes the error exit with "\r\n  Break signaled!" when a break is pending.
  void check_break();

  // Holding: from now on what is printed is kept instead of written, until
  // the holder writes it with release_held(). Before the console must reach
  // the user (a question, a key wait, a pending break), `before_live` is
  // called once, with the holding ended already: it releases what the user
  // is to see first.
  void hold(std::function<void()> before_live);
  // Ends the holding; what is held and not yet released stays until
  // release_held() or drop_held().
  void stop_holding();
  bool holding() const { return holding_; }
  // The bytes kept since the holding began, released or not.
  size_t held_size() const { return held_size_; }
  // Writes what is held up to `end` (a held_size() taken earlier) and not
  // written yet.
  void release_held(size_t end);
  void drop_held();
  // From the start of the exit sequence on, breaks are ignored.
  void ignore_breaks();

  void text(std::string_view text);
  void character(char c);
  void blank() { character(' '); }
  void line_end() { text("\r\n"); }
  void message_line(std::string_view message);
  // Text that comes from an archive or a host directory: control bytes as "?".
  void outside_text(std::string_view text);
  // A host name as the host spells it (UTF-8, or whatever bytes it holds),
  // not taken through code page 437: control bytes as "?".
  void host_text(std::string_view host_name);
  // A line end unless the output stands at the start of a line: a notice of
  // the host's own begins there (after the banner's usage line, which ends
  // in a blank).
  void start_line();

  void number(uint32_t value);
  void number_field(uint32_t value);
  void ratio(uint32_t value, uint32_t divisor);
  // The value as a number field, then the ratio value/divisor.
  void size_and_ratio(uint32_t value, uint32_t divisor);
  void date(uint16_t date);
  void time(uint16_t time);
  void hex_byte(uint8_t value);
  // Prints `clear` when the top bit of `flags` is clear, `set` when it is set,
  // and shifts `flags` left by one.
  void flag_letter(uint8_t& flags, char clear, char set);

  // The 13-column name field of 11 directory bytes, or of a name record.
  void name_field(const char* eleven);
  void name_field(const host::NameRecord& record);
  // Drive ("B:") unless drive 0, the directory path unless -n, the name field.
  void file_name(const host::NameRecord& record);
  // The message, the file name, a line end.
  void message_and_file_name(std::string_view message, const host::NameRecord& record);
  // The message and the file name without a line end ("Adding ", "Testing ").
  void message_then_file_name(std::string_view message, const host::NameRecord& record);
  // "  Can't find file ", the file name, a line end.
  void cant_find_file(const host::NameRecord& record);
  // The text, " archive: ", the archive's file name, a line end.
  void archive_notice(std::string_view text, const host::NameRecord& archive);

  // Prints the question and reads the answer (see Answer); with assume_yes no
  // key is read and the answer is "a". Ends with a line end.
  Answer ask(std::string_view question, AtEndOfInput at_end);
  // Reads a line typed as the answer to a question already printed (the new
  // name of the rename dialogue), cut to `length` characters; nullopt at the
  // end of input. No line end is printed.
  std::optional<std::string> answer_line(size_t length);
  // Reads one key with echo and returns at once; no line end. At the end of
  // input it goes on.
  void key_wait();

  // Starts a new page of the paged write: part of every entry start.
  void start_page() { lines_left_ = settings_.page_size; }
  // Writes the bytes, asking " Enough text printed (yes) ?" after every page
  // of lines; false when the answer ended the display of the current file
  // (the rest of the buffer was not written).
  bool paged_write(const uint8_t* data, size_t count);

 private:
  // Reads one key (as a text of one character) or one line; nullopt at the
  // end of input. A break pending afterwards takes the error exit.
  std::optional<std::string> read_answer(bool single_key);
  // Ends a holding before the user is reached.
  void go_live();
  // Text (or raw bytes, `raw`) kept while holding.
  void keep(bool raw, std::string_view bytes);

  // A piece of what is held: text, or raw bytes written as they are.
  struct HeldPiece {
    bool raw = false;
    std::string bytes;
  };

  host::Host& host_;
  ConsoleSettings& settings_;
  bool& failure_mark_;
  bool breaks_ignored_ = false;
  bool at_line_start_ = true;
  bool holding_ = false;
  std::function<void()> before_live_;
  std::vector<HeldPiece> held_;
  size_t held_size_ = 0;      // bytes kept since the holding began
  size_t held_released_ = 0;  // of those, the bytes written
  size_t held_dropped_ = 0;   // bytes of the pieces already gone from held_
  uint32_t lines_left_ = kDefaultPageSize;
};

}  // namespace zop::services
