// The built shopdoor as a process, with the caller on a pseudo-terminal: one shopping trip from
// the opening screens through an order and back to the BBS.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/fields.h"
#include "malldata/product.h"
#include "platform/builtprogram_testing.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

using portico::testing::Exchange;
using portico::testing::WaitForPrompt;

// Runs the built door with the caller on a pseudo-terminal through `trip`: at each marker the
// caller types the keys. The trip orders 2 red wagons, looks at the cart and leaves the store.
// `menuArt`, when given, is the main menu's ANSI screen.
void ShoppingTrip(const std::vector<Exchange>& trip, const std::string& menuArt = "") {
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  AddToyBarn(mall);
  if (!menuArt.empty()) mall.Write("menu.ans", menuArt);
  portico::testing::PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  ASSERT_TRUE(caller.Start(program, mall.path(), {"door.cfg"}));

  const std::optional<std::string> missed = portico::testing::PlayTrip(caller, trip);
  if (missed) ADD_FAILURE() << "never saw " << *missed;
  const bool allSeen = !missed;
  const bool finished = allSeen && WaitForPrompt(caller, "reloads.");
  const int exitCode = caller.WaitForExit(5000);
  if (exitCode < 0) ADD_FAILURE() << "shopdoor did not end";
  ASSERT_TRUE(finished);
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(caller.received().find("TOY BARN"), std::string::npos);
  EXPECT_NE(caller.received().find("Red wagon"), std::string::npos);
  EXPECT_NE(caller.received().find("Thank you for using "), std::string::npos);
  EXPECT_EQ(malldata::ReadProduct(mall.File("SHOP1.DPT"), 1)->inventory, 3);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

TEST(ShopdoorProcess, OneShoppingTripOverAPseudoTerminal) {
  ShoppingTrip({
      {"\x1b[6n", "\x1b[1;1R"},
      {"to Continue ", "\r"},
      {"uit Back to BBS", "B"},
      {"to Quit : ", "\r"},
      {"Phone # is", "\r"},
      {"Quit to Main Menu", "3"},
      {"Product Number To Read : ", "1\r"},
      {"\x1b[21;2f", "O"},
      {"Quantity to Buy: ", "2\r"},
      {"Product Ordered. Press [ENTER] : ", "x"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", "6"},
      {"] uit: ", "q"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", "9"},
      {"uit Back to BBS", "Q"},
  });
}

// The same trip typed ahead: while the main menu's large ANSI screen is still going out (the
// line is full, the door waits to send), the caller types the store browser's key and the two
// Enters after it in one burst. They are the next prompts' answers; a key lost would leave the
// door at the main menu, and an Enter reaching it would run its first item.
TEST(ShopdoorProcess, KeysTypedAheadOverAnAnsiScreenAreKept) {
  const std::string art = "\x1b[0;1;37m[menu art]" + std::string(200 * 1024, '\xdb') + "\r\n";
  ShoppingTrip(
      {
          {"\x1b[6n", "\x1b[1;1R"},
          {"to Continue ", "\r"},
          {"[menu art]", "B\r\r", true},
          {"Quit to Main Menu", "3"},
          {"Product Number To Read : ", "1\r"},
          {"\x1b[21;2f", "O"},
          {"Quantity to Buy: ", "2\r"},
          {"Product Ordered. Press [ENTER] : ", "x"},
          {"to Continue ", "\r"},
          {"Quit to Main Menu", "6"},
          {"] uit: ", "q"},
          {"to Continue ", "\r"},
          {"Quit to Main Menu", "9"},
          {"uit Back to BBS", "Q"},
      },
      art);
}

// The same trip with the menus worked by the terminal's own cursor keys (normal and application
// mode) and Enter. A letter of a sequence taken as a hot key would open the wrong screen and the
// trip would miss its next marker.
TEST(ShopdoorProcess, OneShoppingTripWithTheTerminalsCursorKeys) {
  const std::string down = "\x1b[B";
  const std::string up = "\x1bOA";
  ShoppingTrip({
      {"\x1b[6n", "\x1b[1;1R"},
      {"to Continue ", "\r"},
      {"uit Back to BBS", down + down + "\r"},  // item 3, the store browser
      {"to Quit : ", "\r"},
      {"Phone # is", "\r"},
      {"Quit to Main Menu", down + down + "\r"},  // item 3, one product
      {"Product Number To Read : ", "1\r"},
      {"\x1b[21;2f", "O"},
      {"Quantity to Buy: ", "2\r"},
      {"Product Ordered. Press [ENTER] : ", "x"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", up + up + up + up + "\r"},  // up from item 1: 9, 8, 7, 6, the cart
      {"] uit: ", "q"},
      {"to Continue ", "\r"},
      {"Quit to Main Menu", up + "\r"},  // item 9 leaves the store
      {"uit Back to BBS", "Q"},
  });
}

// A caller guessing store manager passwords over the line: each wrong one waits longer than the
// one before, the third ends the call, and the log holds a line for each, without the guess.
TEST(ShopdoorProcess, WrongStoreManagerPasswordsEndTheCallAtTheThird) {
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  AddToyBarn(mall);
  portico::testing::PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  ASSERT_TRUE(caller.Start(program, mall.path(), {"door.cfg"}));
  ASSERT_TRUE(WaitForPrompt(caller, "\x1b[6n"));
  caller.Send("\x1b[1;1R");
  ASSERT_TRUE(WaitForPrompt(caller, "to Continue "));
  caller.Send("\r");
  for (int guess = 1; guess <= 3; ++guess) {
    ASSERT_TRUE(WaitForPrompt(caller, "uit Back to BBS")) << guess;
    caller.Send("S");
    ASSERT_TRUE(WaitForPrompt(caller, "Your CODE: ")) << guess;
    caller.Send("SHOP1\r");
    ASSERT_TRUE(WaitForPrompt(caller, "Your Password: ")) << guess;
    caller.Send("GUESS" + std::to_string(guess) + "\r");
    if (guess == 3) break;
    ASSERT_TRUE(caller.WaitFor("WRONG PASSWORD", 10000)) << guess;
    ASSERT_TRUE(WaitForPrompt(caller, "to Continue ")) << guess;
    caller.Send("\r");
  }
  EXPECT_TRUE(caller.WaitFor("Too many wrong passwords", 10000));
  EXPECT_TRUE(caller.WaitFor("reloads.", 10000));
  EXPECT_EQ(caller.WaitForExit(10000), 0);
  const std::vector<std::string> lines = malldata::SplitLines(mall.Read("PORTICO.ERR"));
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("wrong store manager password for SHOP1"), std::string::npos) << line;
    EXPECT_EQ(line.find("GUESS"), std::string::npos) << line;
  }
  EXPECT_EQ(caller.received().find("GUESS"), std::string::npos);
}

}  // namespace
}  // namespace mall::testing
