// The demo screens as the door's local screen shows them: inside the caller's rows, and the
// product template with its labels beside the places where the door writes the product.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "malldata/fields.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/status.h"

namespace tools {
namespace {

std::string DemoFile(const std::string& name) {
  platform::Result<std::string> bytes =
      platform::ReadWholeFile(platform::DosPath(STOREVIA_DEMO_DIR, name));
  EXPECT_TRUE(bytes.ok()) << name;
  return bytes.ok() ? *bytes : std::string();
}

// Shows a raw screen file over a screen whose status rows hold marks.
void Show(platform::LocalConsole& console, const std::string& name) {
  console.RestrictToCallerRows(false);  // a raw screen file may reach row 25
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) console.cells().Set(row, col, {'#', 0x1F});
  }
  console.MoveCursor(12, 40);  // wherever the last output left it
  console.Write(DemoFile(name));
}

TEST(DemoScreensTest, RawScreensPaintRowsOneToTwentyThreeOnly) {
  for (const char* name : {"open.ans", "menu.ans", "order.ans"}) {
    platform::LocalConsole console;
    Show(console, name);
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(console.cells().RowText(row), std::string(80, '#')) << name << " row " << row;
    }
    // Every row is painted: nothing of the screen before is left (it was all blanks in
    // white on black; every demo screen paints at least its first and last rows).
    EXPECT_NE(console.cells().RowText(1) + console.cells().RowText(23), std::string(160, ' '))
        << name;
    EXPECT_LE(console.cursorRow(), 23) << name;
  }
}

TEST(DemoScreensTest, LineScreensFitTheDoorsPageOfTwentyOneLines) {
  for (const char* name : {"open.asc", "menu.asc", "help.asc", "order.asc", "help.ans"}) {
    const std::vector<std::string> lines = malldata::SplitLines(DemoFile(name));
    EXPECT_LE(lines.size(), 20u) << name;
    const bool plain = std::string_view(name).ends_with(".asc");
    for (const std::string& line : lines) {
      if (!plain) continue;
      EXPECT_LE(line.size(), 79u) << name << ": " << line;
      for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << name << ": " << line;
    }
  }
}

// Where the door writes each product field on the template, red on light grey.
struct FieldPlace {
  const char* what;
  int row, col, width;
  const char* label;  // the label left of the field, or above it when labelRow differs
  int labelRow, labelCol;
};

TEST(DemoScreensTest, ProductTemplateLeavesEachFieldBlankBesideItsLabel) {
  const FieldPlace fields[] = {
      {"stock number", 3, 10, 10, "Stock#:", 3, 2},
      {"vendor", 3, 34, 30, "Vendor:", 3, 26},
      {"sale mark", 7, 2, 5, nullptr, 0, 0},
      {"price", 7, 11, 12, "Price", 6, 11},
      {"weight", 7, 34, 6, "Weight (oz.)", 6, 34},
      {"inventory", 7, 64, 11, "In Stock", 6, 64},
      {"description 1", 11, 1, 80, nullptr, 0, 0},
      {"description 5", 15, 1, 80, nullptr, 0, 0},
      {"cart total", 19, 55, 12, "Your Cart Total: $", 19, 37},
      // The key is read at column 2 of row 21, where the quantity prompt and "Product
      // Ordered. Press [ENTER] : " are written too: the template leaves the row empty.
      {"key and prompts", 21, 2, 79, nullptr, 0, 0},
      {"department", 22, 14, 30, "Department:", 22, 2},
      {"store name", 22, 52, 28, "Store:", 22, 45},
  };
  platform::LocalConsole console;
  Show(console, "order.ans");
  const platform::CellBuffer& cells = console.cells();
  for (const FieldPlace& f : fields) {
    EXPECT_EQ(cells.RowText(f.row, f.col, f.col + f.width - 1), std::string(f.width, ' '))
        << f.what;
    if (f.label == nullptr) continue;
    const std::string label = f.label;
    EXPECT_EQ(cells.RowText(f.labelRow, f.labelCol, f.labelCol + int(label.size()) - 1), label)
        << f.what;
    if (f.labelRow == f.row) {
      // The label ends just before the field: one blank at most between them.
      EXPECT_GE(f.labelCol + int(label.size()), f.col - 1) << f.what;
    }
  }
  // The panel under the fields is light grey, as the door's field colours expect.
  for (const FieldPlace& f : fields) {
    if (std::string_view(f.what) == "key and prompts") continue;
    EXPECT_EQ(cells.At(f.row, f.col).attr >> 4, 7) << f.what;
  }
}

}  // namespace
}  // namespace tools
