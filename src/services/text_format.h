// The fixed formats of the console: numbers, the ratio, dates, times, hex and
// the 13-column name field. Pure functions, so that every format has one
// definition.
#pragma once

#include <cstdint>
#include <string>

namespace zop::services {

// Decimal without leading zeros; 0 is "0".
std::string format_number(uint32_t value);
// Decimal right-aligned in 10 characters, then one blank.
std::string format_number_field(uint32_t value);
// value/divisor as "d.ddd" followed by one blank, truncated by long division.
// A value of 0 shows 0.000 whatever the divisor. The first digit holds the
// whole quotient only up to 9: a quotient of 10 or more, or a non-zero value
// with a divisor of 0 (possible only for a damaged archive entry), shows
// "9.999", the largest ratio the field can hold.
std::string format_ratio(uint32_t value, uint32_t divisor);
// DOS date word as YY-MM-DD; DOS time word as HH:MM:SS.
std::string format_date(uint16_t date);
std::string format_time(uint16_t time);
// Lower-case hexadecimal: two digits; four digits, high byte first.
std::string format_hex_byte(uint8_t value);
std::string format_hex_word(uint16_t value);
// The 8.3 name of 11 directory bytes in a field of 13 characters: the name's
// trailing blanks dropped (a blank name shows one blank), then "." and the
// three extension characters when the extension is not blank.
std::string format_name_field(const char* eleven);
// Bytes below 0x20 and 0x7F shown as "?": names and paths from an archive
// must not send control sequences to the terminal.
std::string without_controls(std::string_view text);

}  // namespace zop::services
