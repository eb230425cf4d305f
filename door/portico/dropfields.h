// The small text and number helpers the drop-file readers and the write-back share: blanks at
// the ends, the BASIC-style slices, the value of a text, rounding into 16 and 32 bits and the
// path of a file named in DOS form.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dosfs.h"

namespace portico::dropfields {

// Blanks removed at both ends (only blanks, as the BBS programs trim).
inline std::string Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

inline std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& ch : result) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

// The first `count` characters (all of a shorter text).
inline std::string Left(std::string_view text, size_t count) {
  return std::string(text.substr(0, std::min(count, text.size())));
}
// The last `count` characters (all of a shorter text).
inline std::string Right(std::string_view text, size_t count) {
  return std::string(text.substr(text.size() - std::min(count, text.size())));
}
// `count` characters from the 1-based position `start`; empty beyond the end.
inline std::string Mid(std::string_view text, size_t start, size_t count = std::string_view::npos) {
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, count));
}

// Leading blanks skipped, then an optional sign, digits and one decimal point up to the first
// other character; no digits is 0.
inline double TextValue(std::string_view text) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') {
    negative = text[pos] == '-';
    ++pos;
  }
  double value = 0;
  double scale = 0;  // 0 before the decimal point
  for (; pos < text.size(); ++pos) {
    char ch = text[pos];
    if (ch == '.' && scale == 0) {
      scale = 1;
    } else if (ch >= '0' && ch <= '9') {
      if (scale == 0) {
        value = value * 10 + (ch - '0');
      } else {
        scale /= 10;
        value += (ch - '0') * scale;
      }
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

// Nearest whole number, a half to the even one; nothing when it does not fit.
inline std::optional<int16_t> RoundHalfEven16(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded >= -32768 && rounded <= 32767)) return std::nullopt;
  return static_cast<int16_t>(rounded);
}
inline std::optional<int32_t> RoundHalfEven32(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;
  return static_cast<int32_t>(rounded);
}

// A path as a drop file or the configuration writes it (DOS form, any case) as it is on disk;
// a relative path is taken in `directory` when that is not empty.
inline std::string ResolveDosPath(std::string_view written, std::string_view directory) {
  bool absolute = !written.empty() && (written[0] == '/' || written[0] == '\\' ||
                                       (written.size() >= 2 && written[1] == ':'));
  if (absolute || directory.empty()) return platform::DosPath(std::string(written)).Resolve();
  return platform::DosPath(directory, written).Resolve();
}

}  // namespace portico::dropfields
