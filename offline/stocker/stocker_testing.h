// What the product editor's tests share: a session on the test screen and test clock (15 June
// 1995) over a temporary directory, the keys of whole answers, and what the screens showed.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "malldata/product.h"
#include "offline/stocker/session.h"
#include "platform/clock.h"
#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker::testing {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory.path().empty()); }

  // Each answer typed and ended with Enter.
  void Answers(std::initializer_list<std::string> answers) {
    for (const std::string& answer : answers) {
      screen.PushText(answer);
      screen.PushKey(platform::keys::kEnter);
    }
  }
  // Main menu item `item` (1 to 5) picked with the arrow keys.
  void MenuItem(int item) {
    for (int i = 1; i < item; ++i) screen.PushKey(platform::keys::kDown);
    screen.PushKey(platform::keys::kEnter);
  }
  // A snapshot of the screen at the next answer, then the answer.
  void LookThenAnswer(const std::string& answer) {
    screen.PushSnapshot();
    Answers({answer});
  }

  static malldata::ProductRecord Product(const std::string& stock, const std::string& vendor = "",
                                         const std::string& line1 = "",
                                         const std::string& department = "") {
    malldata::ProductRecord p;
    p.stockNumber = platform::FitText(stock, 10);
    p.vendor = platform::FitText(vendor, 30);
    p.department = platform::FitText(department, 30);
    p.description[0] = platform::FitText(line1, 80);
    return p;
  }
  void WriteProducts(const std::vector<malldata::ProductRecord>& products) {
    std::string bytes;
    for (const malldata::ProductRecord& p : products) bytes += malldata::SerializeProduct(p);
    platform::testing::WriteTestFile(directory.path() + "/SHOP1.DPT", bytes);
  }
  std::string ProductFileBytes() const {
    return platform::testing::ReadTestFile(directory.path() + "/SHOP1.DPT");
  }
  malldata::ProductRecord Stored(int number) const {
    return *malldata::ReadProduct(session.ProductFile(), number);
  }

  // Whether any row of snapshot `index` holds `text`.
  bool SnapshotShows(size_t index, const std::string& text) const {
    const platform::CellBuffer& cells = screen.snapshots().at(index);
    for (int row = 1; row <= 25; ++row)
      if (cells.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }

  platform::testing::TemporaryDirectory directory{"stocker_test"};
  platform::TestClock clock{platform::DateTime{1995, 6, 15, 12, 0, 0, 0}};
  platform::TestTextScreen screen{clock};
  Session session{screen, "SHOP1", directory.path()};
};

}  // namespace stocker::testing
