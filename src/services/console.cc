/*
 * Prints the run's text, asks its questions and shows file contents page by page, all through the
 * host. The printing methods end in text() or host_text(), which look for a pending break, then
 * write at once or, during a holding, append to the held pieces, and note whether the output
 * stands at a line start. Whatever must reach the user first calls go_live(), which ends the
 * holding and lets the holder's callback release what belongs before it. The held sizes are
 * offsets counted from the start of the holding, so a held_size() taken earlier stays usable after
 * part has been written.
 */
#include "services/console.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "services/program_exit.h"
#include "services/text_format.h"

namespace zop::services {

namespace {
// Setting this bit turns 'R' (0x52) into 'r' (0x72); a character that has it already, such as a
// digit, stays as it is.
constexpr char kAnswerLowerCaseBit = 0x20;
constexpr std::string_view kEnoughTextQuestion = " Enough text printed (yes) ?";
}  // namespace

void Console::check_break() {
  if (breaks_ignored_ || !host_.break_pending()) return;
  go_live();
  // go_live() runs the holder's callback, which may print and so come through here itself; a break
  // that is no longer pending after it needs no second exit.
  if (!host_.break_pending()) return;
  // Cleared before the exit, so that a later check does not find the same break again.
  host_.clear_break();
  error_exit(kBreakMessage);
}

void Console::hold(std::function<void()> before_live) {
  // What an earlier stop_holding() left unreleased is discarded here, and held_size() counts from
  // 0 again.
  drop_held();
  holding_ = true;
  before_live_ = std::move(before_live);
}

void Console::stop_holding() {
  holding_ = false;
  before_live_ = nullptr;
}

void Console::go_live() {
  if (!holding_) return;
  // The callback is moved out and the holding ended before the call: text the callback prints goes
  // straight to the host, and a go_live() reached from inside it returns at once.
  std::function<void()> before_live = std::move(before_live_);
  stop_holding();
  if (before_live) before_live();
}

void Console::keep(bool raw, std::string_view bytes) {
  if (bytes.empty()) return;
  // Neighbouring bytes of one kind share a piece; a new one starts where text and raw bytes change
  // over, which keeps the order of the output.
  if (held_.empty() || held_.back().raw != raw) held_.push_back({raw, std::string()});
  held_.back().bytes.append(bytes);
  held_size_ += bytes.size();
}

// With pieces of 10 and 5 bytes, release_held(12) writes and removes the first, writes 2 bytes of
// the second and leaves held_released_ at 12 and held_dropped_ at 10. A later release_held(15)
// then starts 2 bytes into the remaining piece and writes its last 3. An `end` already passed
// writes nothing.
void Console::release_held(size_t end) {
  size_t start = held_dropped_;  // where the first piece begins
  size_t done = 0;               // pieces written whole
  for (const HeldPiece& piece : held_) {
    const size_t piece_end = start + piece.bytes.size();
    const size_t from = std::max(start, held_released_);
    const size_t to = std::min(piece_end, end);
    if (from < to) {
      const char* bytes = piece.bytes.data() + (from - start);
      if (piece.raw) {
        host_.write_raw(reinterpret_cast<const uint8_t*>(bytes), to - from);
      } else {
        host_.write_text(bytes, to - from);
      }
      held_released_ = to;
    }
    if (piece_end > end) break;
    ++done;
    start = piece_end;
  }
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(done));
  held_dropped_ = start;
}

void Console::drop_held() {
  held_.clear();
  held_size_ = held_released_ = held_dropped_ = 0;
}

void Console::ignore_breaks() {
  breaks_ignored_ = true;
  host_.ignore_breaks();
}

void Console::text(std::string_view text) {
  check_break();
  if (holding_) {
    keep(false, text);
  } else {
    host_.write_text(text.data(), text.size());
  }
  if (!text.empty()) at_line_start_ = text.back() == '\n';
}

void Console::host_text(std::string_view host_name) {
  check_break();
  const std::string shown = without_controls(host_name);
  if (holding_) {
    keep(true, shown);
  } else {
    host_.write_raw(reinterpret_cast<const uint8_t*>(shown.data()), shown.size());
  }
  // The control bytes have been replaced, line feeds among them, so a name cannot leave the output
  // at a line start.
  if (!shown.empty()) at_line_start_ = false;
}

void Console::start_line() {
  if (!at_line_start_) line_end();
}

void Console::character(char c) { text(std::string_view(&c, 1)); }

void Console::message_line(std::string_view message) {
  text(message);
  line_end();
}

void Console::outside_text(std::string_view text_from_outside) {
  text(without_controls(text_from_outside));
}

void Console::number(uint32_t value) { text(format_number(value)); }
void Console::number_field(uint32_t value) { text(format_number_field(value)); }
void Console::ratio(uint32_t value, uint32_t divisor) { text(format_ratio(value, divisor)); }

void Console::size_and_ratio(uint32_t value, uint32_t divisor) {
  number_field(value);
  ratio(value, divisor);
}

void Console::date(uint16_t date) { text(format_date(date)); }
void Console::time(uint16_t time) { text(format_time(time)); }
void Console::hex_byte(uint8_t value) { text(format_hex_byte(value)); }

void Console::flag_letter(uint8_t& flags, char clear, char set) {
  // Successive calls walk the bits from the top down: flags of 0xA0 print set, clear, set over
  // three calls.
  character((flags & 0x80) ? set : clear);
  flags = static_cast<uint8_t>(flags << 1);
}

void Console::name_field(const char* eleven) { outside_text(format_name_field(eleven)); }

void Console::name_field(const host::NameRecord& record) {
  auto eleven = record.directory_name();
  name_field(eleven.data());
}

void Console::file_name(const host::NameRecord& record) {
  if (record.drive != 0) {
    character(host::drive_letter(record.drive));
    character(':');
  }
  if (!settings_.names_without_paths) outside_text(record.path_text());
  name_field(record);
}

void Console::message_then_file_name(std::string_view message, const host::NameRecord& record) {
  text(message);
  file_name(record);
}

void Console::message_and_file_name(std::string_view message, const host::NameRecord& record) {
  message_then_file_name(message, record);
  line_end();
}

void Console::cant_find_file(const host::NameRecord& record) {
  message_and_file_name("  Can't find file ", record);
}

void Console::archive_notice(std::string_view notice, const host::NameRecord& archive) {
  text(notice);
  text(" archive: ");
  file_name(archive);
  line_end();
}

std::optional<std::string> Console::read_answer(bool single_key) {
  // The flush brings the question to the user before the read waits; dropping the typeahead keeps
  // keys typed earlier from answering it.
  host_.flush();
  host_.discard_typeahead();
  std::optional<std::string> answer;
  if (single_key) {
    if (std::optional<char> key = host_.read_key(true)) answer = std::string(1, *key);
  } else {
    answer = host_.read_line();
  }
  check_break();
  return answer;
}

Answer Console::ask(std::string_view question, AtEndOfInput at_end) {
  go_live();
  text(question);
  Answer answer;
  if (settings_.assume_yes) {
    answer.key = 'a';
  } else {
    std::optional<std::string> read = read_answer(settings_.single_key_answers);
    std::optional<char> key;
    // Only the first character of a typed line counts, so "yes" answers like "y". Enter alone
    // leaves key unset although a line was read; the end of input is the separate case below.
    if (read && !read->empty()) key = (*read)[0];
    if (!read) {
      switch (at_end) {
        case AtEndOfInput::kSkip:
          failure_mark_ = true;
          key = 's';
          break;
        case AtEndOfInput::kAbort:
          key = 'a';
          break;
        case AtEndOfInput::kEmpty:
          key.reset();
          break;
      }
    }
    if (key) {
      answer.key = static_cast<char>(*key | kAnswerLowerCaseBit);
      if (answer.key == 'g') {
        settings_.assume_yes = true;
        answer.key = 'a';
      }
    } else {
      answer.empty = true;
    }
  }
  line_end();
  return answer;
}

std::optional<std::string> Console::answer_line(size_t length) {
  go_live();
  std::optional<std::string> line = read_answer(false);
  if (line && line->size() > length) line->resize(length);
  return line;
}

void Console::key_wait() {
  go_live();
  check_break();
  host_.flush();
  host_.discard_typeahead();
  host_.read_key(true);
  check_break();
}

bool Console::paged_write(const uint8_t* data, size_t count) {
  go_live();
  check_break();
  size_t start = 0;
  while (start < count) {
    size_t end = start;
    while (end < count && data[end] != '\n') ++end;
    // Bytes after the last '\n' are written but not counted; the line counts once, when a later
    // call brings its end.
    bool line_complete = end < count;
    if (line_complete) ++end;
    host_.write_raw(data + start, end - start);
    start = end;
    if (line_complete && --lines_left_ == 0) {
      lines_left_ = settings_.page_size;
      Answer answer = ask(kEnoughTextQuestion, AtEndOfInput::kEmpty);
      // Only "n" goes on. Enter alone, the end of input and the "a" that assume_yes gives all end
      // the display.
      if (answer.empty || answer.key != 'n') return false;
    }
  }
  return true;
}

}  // namespace zop::services
