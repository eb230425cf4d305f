// Runs toolkit_demo in a real terminal: a private tmux server at 80 x 25, keys and a mouse click
// sent in, the screen read back.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/builtprogram_testing.h"
#include "platform/processes_testing.h"
#include "platform/tempdir_testing.h"
#include "platform/tmux_testing.h"

namespace toolkit {
namespace {

// The demo in a window of `cols` by `rows` that stays to be read once the demo has ended.
struct DemoWindow {
  bool Start(int cols, int rows) {
    return !directory.path().empty() &&
           tmux.Start("LANG=C.UTF-8 '" + platform::testing::BuiltProgram("toolkit_demo") + "'",
                      rows, cols);
  }
  // Waits for the screen to show every one of `texts`; a run takes about a second, the limit is
  // for a machine under heavy load.
  bool WaitFor(std::initializer_list<std::string> texts) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      const std::string screen = tmux.History();
      bool all = true;
      for (const std::string& text : texts) all = all && screen.find(text) != std::string::npos;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "waited for \"" << *texts.begin() << "\"; the screen shows:\n"
                  << tmux.History();
    return false;
  }
  bool WaitForEnd() {
    if (tmux.WaitForEnd()) return true;
    ADD_FAILURE() << "the program did not end; the screen shows:\n" << tmux.History();
    return false;
  }

  platform::testing::TemporaryDirectory directory{"toolkit-demo"};
  platform::testing::TmuxWindow tmux{directory.path(), "storevia-toolkit",
                                     "set -g remain-on-exit on\nset -g status off\n"};
};

TEST(ToolkitDemoTest, EveryWidgetInAnEightyByTwentyFiveTerminal) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  DemoWindow demo;
  platform::testing::TmuxWindow& tmux = demo.tmux;
  ASSERT_TRUE(demo.Start(80, 25));

  // Code page 437 frames arrive as Unicode box drawing.
  ASSERT_TRUE(demo.WaitFor(
      {"\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550[MAKEWIND]",
       "with WAIT between.", "\u2502Style1\u2502", "\u2551Style3\u2551"}));
  tmux.Keys("Enter");
  ASSERT_TRUE(demo.WaitFor({"PRODUCTS", "\u2550 \u25B2 \u2550 \u25BC \u2550", " Product 10 "}));
  tmux.Keys("End");
  ASSERT_TRUE(demo.WaitFor({" Product 40 "}));
  tmux.Keys("Home");
  ASSERT_TRUE(demo.WaitFor({" Product 01 "}));
  tmux.PointToThenEnter(10, 40);  // the list has its items from row 8: the pointer comes to item 3
  ASSERT_TRUE(demo.WaitFor({"POPLIST chose 3", "MAIN MENU", "  Order History"}));
  tmux.Click(13, 60);  // "  Store Maintenance": POPMENU at 8:55 has its items from row 11
  ASSERT_TRUE(demo.WaitFor({"POPMENU chose 3", "GENERAL", "QUIT to Main Menu"}));
  tmux.Keys("Right");
  ASSERT_TRUE(demo.WaitFor({"Updating To/From BBS"}));
  tmux.Keys("Down Enter");
  ASSERT_TRUE(demo.WaitFor({"BARMENU chose menu 2 item 2", "QUESTION", "before going on?"}));
  tmux.Keys("n Enter");
  ASSERT_TRUE(demo.WaitFor({"QUERY answered 1", "W  A  R  N  I  N  G", " Cancel ", "Continue"}));
  // The title blinks.
  const std::string coloured = tmux.Screen(true);
  const size_t title = coloured.find("W  A  R  N  I  N  G");
  ASSERT_NE(title, std::string::npos);
  const size_t lineStart = coloured.rfind('\n', title);
  EXPECT_NE(coloured.substr(lineStart, title - lineStart).find("\x1b[5m"), std::string::npos);
  tmux.Keys("Enter");
  ASSERT_TRUE(demo.WaitFor({"WARNING answered 0", "S  M  T  W  T  F  S"}));
  // Made smaller the terminal says so; back at 80 x 25 the screen comes back.
  tmux.Resize(70, 20);
  ASSERT_TRUE(demo.WaitFor(
      {"needs a terminal of at least 80 columns and 25 rows", "70 columns and 20 rows"}));
  tmux.Resize(80, 25);
  ASSERT_TRUE(
      demo.WaitFor({"WARNING answered 0", "S  M  T  W  T  F  S", "KEYCAL: Left and Right"}));
  tmux.Keys("Escape");
  ASSERT_TRUE(demo.WaitForEnd());
  EXPECT_NE(tmux.History().find("toolkit_demo: left with Escape"), std::string::npos);
}

TEST(ToolkitDemoTest, SaysPlainlyWhenTheTerminalIsTooSmall) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  DemoWindow demo;
  ASSERT_TRUE(demo.Start(70, 20));
  ASSERT_TRUE(demo.WaitForEnd());
  ASSERT_TRUE(demo.WaitFor(
      {"needs a terminal of at least 80 columns and 25 rows", "70 columns and 20 rows"}));
}

TEST(ToolkitDemoTest, CommandLine) {
  platform::testing::TemporaryDirectory scratch("toolkit-demo-cli");
  ASSERT_FALSE(scratch.path().empty());
  std::string text;
  auto run = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), platform::testing::BuiltProgram("toolkit_demo"));
    const platform::testing::CapturedRun result =
        platform::testing::RunCaptured(argv, scratch.path());
    text = result.out + result.err;
    return result.status;
  };
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_NE(text.find("toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(text.find("usage: toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({"extra"}), 2);
  EXPECT_NE(text.find("usage: toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({}), 1);
  EXPECT_NE(text.find("needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace toolkit
