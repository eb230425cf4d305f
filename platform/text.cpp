/*
 * Trims, pads and upper-cases byte strings and builds the clock and date texts. The date and time
 * functions all put their fields through TwoDigits, so an out-of-range value still takes two
 * characters and the width never changes.
 */
#include "platform/text.h"

namespace platform {

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCaseChar(c);
  return upper;
}

bool IsAllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string FitText(std::string_view text, size_t width) {
  // substr stops at the end of a shorter text, and resize then adds the blanks: "ab" at width 4
  // becomes "ab  ".
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string TwoDigits(int value) {
  // The remainder of a negative value is negative in C++, so 100 is added before the second
  // modulo: -5 gives -5, then 95.
  const int last = (value % 100 + 100) % 100;
  return {static_cast<char>('0' + last / 10), static_cast<char>('0' + last % 10)};
}

std::string ClockText(const DateTime& when) {
  return TwoDigits(when.hour) + ":" + TwoDigits(when.minute);
}

std::string TimeText(const DateTime& when) {
  return ClockText(when) + ":" + TwoDigits(when.second);
}

std::string DateText(const DateTime& when) {
  // Keeps the year to four digits: 1994 splits into 19 and 94, 10000 wraps to 0000, and a negative
  // year shows as 0000.
  const int year = when.year < 0 ? 0 : when.year % 10000;
  return TwoDigits(when.month) + "-" + TwoDigits(when.day) + "-" + TwoDigits(year / 100) +
         TwoDigits(year);
}

std::string ShortDateText(const DateTime& when) {
  return TwoDigits(when.month) + "-" + TwoDigits(when.day) + "-" + TwoDigits(when.year);
}

}  // namespace platform
