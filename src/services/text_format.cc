/*
 * Turns numbers, DOS date and time words and directory names into fixed-width console text, and
 * masks control bytes in text. Each function builds a new string from its arguments alone, so
 * calls need no order. The date and time words are first split into fields by the host helpers.
 */
#include "services/text_format.h"

#include "host/dos_time.h"

namespace zop::services {

namespace {

constexpr int kNumberFieldWidth = 10;
constexpr int kNameFieldWidth = 13;
constexpr char kHexDigits[] = "0123456789abcdef";

// Hundreds are dropped: 123 gives "23".
std::string two_digits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string format_number(uint32_t value) { return std::to_string(value); }

std::string format_number_field(uint32_t value) {
  std::string digits = format_number(value);
  // The largest 32-bit value, 4294967295, has exactly 10 digits, so the subtraction cannot go
  // below zero.
  return std::string(kNumberFieldWidth - digits.size(), ' ') + digits + ' ';
}

std::string format_ratio(uint32_t value, uint32_t divisor) {
  if (value == 0) return "0.000 ";
  // The zero test must come first, as it keeps the division from running with a zero divisor.
  if (divisor == 0 || value / divisor > 9) return "9.999 ";
  std::string result;
  // 64 bits wide because ten times a 32-bit remainder can overflow 32 bits. For 1234/400 the
  // remainders 34, 340 and 200 give the digits 0, 8, 5: "3.085 ".
  uint64_t remainder = value % divisor;
  result += static_cast<char>('0' + value / divisor);
  result += '.';
  for (int i = 0; i < 3; ++i) {
    remainder *= 10;
    result += static_cast<char>('0' + remainder / divisor);
    remainder %= divisor;
  }
  return result + ' ';
}

std::string format_date(uint16_t date) {
  const host::DosDate fields = host::dos_date_fields(date);
  return two_digits(fields.year % 100) + "-" + two_digits(fields.month) + "-" +
         two_digits(fields.day);
}

std::string format_time(uint16_t time) {
  const host::DosTime fields = host::dos_time_fields(time);
  return two_digits(fields.hours) + ":" + two_digits(fields.minutes) + ":" +
         two_digits(fields.seconds);
}

std::string format_hex_byte(uint8_t value) {
  return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::string format_hex_word(uint16_t value) {
  return format_hex_byte(static_cast<uint8_t>(value >> 8)) +
         format_hex_byte(static_cast<uint8_t>(value & 0xFF));
}

std::string format_name_field(const char* eleven) {
  size_t name_length = 8;
  while (name_length > 0 && eleven[name_length - 1] == ' ') --name_length;
  std::string field(eleven, name_length == 0 ? 1 : name_length);
  std::string_view extension(eleven + 8, 3);
  if (extension != "   ") {
    field += '.';
    field += extension;
  }
  // Name, dot and extension take at most 12 characters, so at least one blank always follows.
  field.resize(kNameFieldWidth, ' ');
  return field;
}

std::string without_controls(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Where char is signed, bytes from 0x80 up would be negative and be masked too without this
    // cast.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return result;
}

}  // namespace zop::services
