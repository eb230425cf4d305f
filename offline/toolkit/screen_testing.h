// What the toolkit tests share: a test screen on a test clock and a few ways to read it back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/textscreen.h"

namespace toolkit::testing {

class ScreenTest : public ::testing::Test {
 protected:
  // Characters of row `row`, columns `from` to `to`, as code page 437 bytes.
  std::string Row(int row, int from, int to) const { return screen.cells().RowText(row, from, to); }
  uint8_t AttrAt(int row, int col) const { return screen.ReadAttr(row, col); }
  uint8_t CharAt(int row, int col) const { return screen.ReadChar(row, col); }
  // True when every cell of row `row`, columns `from` to `to`, has the attribute.
  bool RowAttr(int row, int from, int to, uint8_t attr) const {
    for (int c = from; c <= to; ++c)
      if (screen.ReadAttr(row, c) != attr) return false;
    return true;
  }
  void FillScreen(char ch, uint8_t attr) {
    screen.cells().Fill(1, 1, 25, 80, platform::Cell{static_cast<uint8_t>(ch), attr});
  }

  platform::TestClock clock{platform::DateTime{1995, 6, 15, 12, 0, 0, 0}};
  platform::TestTextScreen screen{clock};
};

inline std::string Repeat(int n, uint8_t ch) {
  return std::string(static_cast<size_t>(n), static_cast<char>(ch));
}

}  // namespace toolkit::testing
