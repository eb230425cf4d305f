// What the ownerkit tests share: a test screen, a store folder that goes with the test, recorded
// processes and an Owner over them, and ways to script menus and answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offline/ownerkit/ownerkit.h"
#include "offline/toolkit/screen_testing.h"
#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace ownerkit::testing {

class OwnerTest : public toolkit::testing::ScreenTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    owner.folder = folder.path();
    owner.storeCode = "SHOP1";
    owner.settings.stockerPath = folder.path() + "/stocker";
    owner.settings.printCommand = {"lp"};
    owner.settings.programFolder = folder.path() + "/program";
  }

  std::string PathOf(const std::string& name) const { return folder.path() + "/" + name; }
  std::string ReadFile(const std::string& name) const {
    return platform::testing::ReadTestFile(PathOf(name));
  }
  void WriteFile(const std::string& name, std::string_view bytes) const {
    platform::testing::WriteTestFile(PathOf(name), bytes);
  }

  // Item `n` of a menu whose highlight starts on item 1.
  void Choose(int n) {
    for (int i = 1; i < n; ++i) screen.PushKey(platform::keys::kDown);
    screen.PushKey(platform::keys::kEnter);
  }
  // A typed line and Enter.
  void Type(const std::string& line) {
    screen.PushText(line);
    screen.PushKey(platform::keys::kEnter);
  }
  void TypeAll(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Type(line);
  }
  // A look at the screen, then Enter, `times` over.
  void LookThenEnter(int times) {
    for (int i = 0; i < times; ++i) {
      screen.PushSnapshot();
      Type("");
    }
  }
  // All 80 columns of row `row`.
  static std::string RowOf(const platform::CellBuffer& cells, int row) {
    return cells.RowText(row, 1, 80);
  }

  platform::testing::TemporaryDirectory folder{"ownerkit_test"};
  platform::TestProcesses processes;
  Owner owner{screen, processes, Settings{}};
};

}  // namespace ownerkit::testing
