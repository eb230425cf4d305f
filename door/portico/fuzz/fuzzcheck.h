// What every drop-file fuzz target checks besides the sanitizers: the write-back of whatever
// was read is whole CR LF lines, never more than the format has.
#pragma once

#include <cstdlib>
#include <string_view>

#include "platform/clock.h"

namespace portico::fuzz {

inline const platform::DateTime kNow{1994, 1, 31, 21, 17, 30, 0};

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline int CrLfLineCount(std::string_view text) {
  int lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      Check(i > 0 && text[i - 1] == '\r');
      ++lines;
    }
  }
  Check(text.empty() || text.back() == '\n');
  return lines;
}

}  // namespace portico::fuzz
