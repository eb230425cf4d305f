// For tests: a screen compared whole with a golden picture kept in the repository, instead of
// cell coordinates repeated from the code. A picture holds each row's number and characters
// (code page 437 shown as UTF-8, trailing blanks dropped) and beneath it a line of one letter a
// cell naming its attribute, the letters explained in a closing legend line ("A=0F B=1F"). Run
// the tests with STOREVIA_UPDATE_GOLDEN=1 to write the pictures afresh after a deliberate change.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/cellbuffer.h"
#include "platform/cp437.h"
#include "platform/files_testing.h"

namespace platform::testing {

// Rows `fromRow` to `toRow` of `cells` as a picture.
inline std::string ScreenPicture(const CellBuffer& cells, int fromRow, int toRow) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::map<uint8_t, char> letterOf;
  std::string legend;
  std::string picture;
  for (int row = fromRow; row <= toRow; ++row) {
    std::string text = cells.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    char number[8];
    std::snprintf(number, sizeof number, "%02d", row);
    picture += number + (text.empty() ? "" : " " + Cp437ToUtf8(text)) + "\n   ";
    for (int col = 1; col <= cells.cols(); ++col) {
      const uint8_t attr = cells.At(row, col).attr;
      auto [at, added] = letterOf.emplace(attr, kLetters[letterOf.size() % (sizeof kLetters - 1)]);
      if (added) {
        char entry[8];
        std::snprintf(entry, sizeof entry, " %c=%02X", at->second, attr);
        legend += entry;
      }
      picture.push_back(at->second);
    }
    picture += "\n";
  }
  return picture + "legend" + legend + "\n";
}

// The picture file `relative` to the source tree.
inline std::string GoldenPath(const std::string& relative) {
  return std::string(STOREVIA_SOURCE_DIR) + "/" + relative;
}

// Whether rows `fromRow` to `toRow` of `cells` are the golden picture `relative` (a path from
// the top of the source tree).
inline ::testing::AssertionResult MatchesGoldenScreen(const CellBuffer& cells,
                                                      const std::string& relative, int fromRow = 1,
                                                      int toRow = 25) {
  const std::string picture = ScreenPicture(cells, fromRow, toRow);
  const std::string path = GoldenPath(relative);
  const char* update = std::getenv("STOREVIA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    if (!WriteTestFile(path, picture))
      return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  const std::string golden = ReadTestFile(path);
  if (golden == picture) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from " << relative << "\n"
         << (golden.empty() ? "(no golden picture)\n" : "golden:\n" + golden) << "shown:\n"
         << picture;
}

}  // namespace platform::testing
