// The small text helpers every program shares: blanks at the ends, upper case, fixed-width
// fields, and the two-digit clock and date texts of screens, files and drop files.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

// Blanks removed at both ends; only blanks (a tab is an ordinary character, as in the mall's
// files and the BBS programs' drop files).
std::string Trim(std::string_view text);
// `text` without its trailing blanks.
std::string TrimRight(std::string_view text);
// `text` with a..z upper-cased; every other byte (the PC's accented letters included) stays.
std::string UpperCase(std::string_view text);
// One character upper-cased the same way.
constexpr char UpperCaseChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Whether `text` is one or more of the digits 0..9 and nothing else.
bool IsAllDigits(std::string_view text);
// `text` cut or padded with blanks to exactly `width` bytes, as a text field holds it.
std::string FitText(std::string_view text, size_t width);

// The value modulo 100 as two digits, with a leading zero: 7 -> "07", 1994 -> "94".
std::string TwoDigits(int value);
// "hh:mm".
std::string ClockText(const DateTime& when);
// "hh:mm:ss".
std::string TimeText(const DateTime& when);
// "mm-dd-yyyy".
std::string DateText(const DateTime& when);
// "mm-dd-yy".
std::string ShortDateText(const DateTime& when);

}  // namespace platform
