// The built shopdoor for a caller on a UTF-8 terminal: a tmux pane is the caller's terminal (the
// door on its standard input and output), and one shopping trip is read off its screen.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/mall/shoptest.h"
#include "malldata/product.h"
#include "platform/tmux_testing.h"

namespace mall::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string Row(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int at = 1; std::getline(lines, line); ++at)
    if (at == row) return line;
  return "";
}

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct Exchange {
  std::string marker;  // shown on the pane when the door waits
  std::string keys;    // tmux send-keys names
};

// The trip over a pseudo-terminal (door/mall/shopdoor_pty_test.cpp) with the caller's character
// set given as `charset`: orders 2 red wagons, looks at the cart and leaves.
void ShoppingTripInATmuxPane(const std::string& charset) {
  const char* buildDir = std::getenv("STOREVIA_BUILD_DIR");
  if (buildDir == nullptr) GTEST_SKIP() << "STOREVIA_BUILD_DIR not set";
  if (!platform::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = std::string(buildDir) + "/door/mall/shopdoor";
  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  auto products = ToyBarnProducts();
  products[0].description[1] = malldata::FitText("Caf\x82 colours, \xAE sturdy \xAF", 80);
  AddToyBarn(mall, products);
  mall.Write("run.sh", "STOREVIA_COMM=stdio STOREVIA_CALLER_CHARSET=" + charset +
                           " TERM=xterm-256color '" + program +
                           "' door.cfg\necho $? > exit.txt\nexec sleep 30\n");
  platform::TmuxWindow tmux(mall.path(), "shopdoor-utf8");
  ASSERT_TRUE(tmux.Start("sh run.sh"));

  ASSERT_TRUE(tmux.WaitForSettledScreen({"to Continue"})) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(Row(screen, 6).find("\u2554" + Repeat("\u2550", 49) + "\u2557"), std::string::npos)
      << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Back to BBS"})) << tmux.Screen();
  screen = tmux.Screen();
  EXPECT_NE(Row(screen, 9).find("\u2554" + Repeat("\u2550", 10) + "\u2561 Main Menu \u255e" +
                                Repeat("\u2550", 11) + "\u2557"),
            std::string::npos)
      << screen;
  EXPECT_NE(Row(screen, 10).find("\u2551\u2591\u2591\u2591"), std::string::npos) << screen;
  EXPECT_NE(Row(screen, 18).find("\u250c\u2500\u2500"), std::string::npos) << screen;

  const std::vector<Exchange> trip = {
      {"Back to BBS", "B"},
      {"to Quit", "Enter"},
      {"Phone # is", "Enter"},
      {"Quit to Main Menu", "3"},
      {"Product Number To Read", "1 Enter"},
      {"Red wagon", "O"},
      {"Quantity to Buy", "2 Enter"},
      {"Product Ordered", "x"},
      {"to Continue", "Enter"},
      {"Quit to Main Menu", "6"},
      {"uit:", "q"},
      {"to Continue", "Enter"},
      {"Quit to Main Menu", "9"},
      {"Back to BBS", "Q"},
  };
  for (const Exchange& step : trip) {
    ASSERT_TRUE(tmux.WaitForSettledScreen({step.marker})) << step.marker << "\n" << tmux.Screen();
    screen = tmux.Screen();
    if (step.marker == "Red wagon") {
      // The product's text in the pane's own characters.
      EXPECT_NE(screen.find("Caf\u00e9 colours, \u00ab sturdy \u00bb"), std::string::npos) << screen;
    }
    tmux.Keys(step.keys);
  }
  std::string exitStatus;
  for (const auto deadline = Clock::now() + std::chrono::seconds(15);
       (exitStatus = mall.Read("exit.txt")).empty() && Clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(exitStatus, "0\n") << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(malldata::ReadProduct(mall.File("SHOP1.DPT"), 1)->inventory, 3);
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

TEST(ShopdoorUtf8, AShoppingTripToldUtf8ReadInAUtf8Pane) { ShoppingTripInATmuxPane("utf8"); }

// tmux answers the probe one column on: the door finds out by itself.
TEST(ShopdoorUtf8, AShoppingTripWithTheCharacterSetFoundOut) { ShoppingTripInATmuxPane("auto"); }

}  // namespace
}  // namespace mall::testing
