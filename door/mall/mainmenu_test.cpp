// The door's entry and main menu as a scripted caller meets them.
#include "door/mall/mainmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "door/mall/mall_testing.h"
#include "platform/cellbuffer.h"
#include "platform/goldenscreen_testing.h"
#include "platform/settings.h"

namespace mall::testing {
namespace {

using platform::MakeAttr;

TEST(RegistrationTail, OnlyTheWordAddInAnyCaseWithLeadingBlanks) {
  struct Case {
    std::vector<std::string> arguments;
    bool registration;
  };
  const Case cases[] = {
      {{"ADD"}, true},       {{"add"}, true},       {{"Add"}, true},   {{"  add"}, true},
      {{"ADD "}, false},     {{"ADD", "X"}, false}, {{"ADDX"}, false}, {{}, false},
      {{"door.cfg"}, false}, {{"LOCAL"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRegistrationTail(c.arguments), c.registration)
        << (c.arguments.empty() ? "(empty)" : c.arguments[0]);
  }
}

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
  }
  static int Highlighted(const platform::CellBuffer& screen) {
    return HighlightedItem(screen, 12, 6);
  }
  MallDir mall;
};

// The bullet before "Detecting Graphics.." is code page 437's 254 and a UTF-8 terminal's U+25A0.
// Under the auto setting neither reading is known yet, and nothing above ASCII goes out before
// the terminal has answered: the bullet's cell stays blank.
TEST_F(MainMenuTest, NothingOfTheCharacterSetGoesOutBeforeItIsKnown) {
  const struct {
    const char* setting;
    std::string bullet;
  } cases[] = {{"auto", " "}, {"", " "}, {"cp437", "\xFE"}, {"utf8", "\u25A0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    RunOptions options;
    options.settings.callerCharset = c.setting;
    DoorRun run(mall, {Enter(), Keys("Q")}, options);
    ASSERT_TRUE(run.ended);
    const std::string& opening = run.snapshots.at(0).sent;
    const std::string beforeQuery = opening.substr(0, opening.find("\x1b[6n"));
    EXPECT_NE(beforeQuery.find(c.bullet + "Detecting Graphics..\r\n"), std::string::npos)
        << beforeQuery;
    if (c.bullet == " ") {
      EXPECT_TRUE(std::all_of(beforeQuery.begin(), beforeQuery.end(),
                              [](char byte) { return static_cast<uint8_t>(byte) < 0x80; }));
    }
  }
}

TEST_F(MainMenuTest, OpeningSequenceBannerBoxAndMenu) {
  DoorRun run(mall, {Enter(), Keys("Q")});
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& opening = run.snapshots[0].sent;
  // Before graphics detection the caller gets plain text.
  EXPECT_NE(opening.find(" Detecting Graphics..\r\n"), std::string::npos);
  EXPECT_NE(opening.find("\x1b[6n"), std::string::npos);
  EXPECT_NE(opening.find("[open.ans]"), std::string::npos);
  EXPECT_NE(opening.find(Ansi(8, 0) + std::string(76, '=') + "\x1b[0m"), std::string::npos);
  EXPECT_NE(opening.find(Ansi(13, 0) + "          Quillsoft's Storevia  Version .90  --  "
                                       "InterBBS Shopping Mall"),
            std::string::npos);
  EXPECT_NE(opening.find(At(6, 15) + Ansi(8, 0) + "\xC9" + std::string(49, '\xCD') + "\xBB"),
            std::string::npos);
  EXPECT_NE(opening.find(Placed("Storevia Version .90 InterBBS Shopping Center", 8, 18, 15, 0)),
            std::string::npos);
  EXPECT_NE(opening.find("ENTER"), std::string::npos);

  const platform::CellBuffer& menu = run.snapshots[1].screen;
  // The menu box over the menu screen file, the first item highlighted with its hot key in light
  // red, the time, date and store count beside the key help.
  EXPECT_EQ(Highlighted(menu), 1);
  EXPECT_TRUE(
      platform::testing::MatchesGoldenScreen(menu, "door/mall/testdata/mainmenu.screen", 1, 23));

  // "Q" says farewell and writes the drop file back.
  EXPECT_NE(run.SentFrom(1).find("Thank you for using "), std::string::npos);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(MainMenuTest, HighlightMovesWrapsAndEnterRunsTheHighlightedItem) {
  DoorRun run(mall, {Enter(), Keys("["), Keys("]"), Keys("]"), Keys("x"), Keys("7"), Keys("K"),
                     Idle(181), Enter(), Enter(), Keys("["), Enter()});
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(run.snapshots.size(), 12u);
  EXPECT_EQ(Highlighted(run.snapshots[1].screen), 1);
  EXPECT_EQ(Highlighted(run.snapshots[2].screen), 6);  // "[" on item 1 wraps to item 6
  EXPECT_EQ(Highlighted(run.snapshots[3].screen), 1);  // "]" on item 6 wraps to item 1
  EXPECT_EQ(Highlighted(run.snapshots[4].screen), 2);
  // "x", "7", the arrow word LEFT ("K" in arrow-key mode) and the time-out change nothing.
  for (size_t i = 5; i <= 8; ++i) {
    EXPECT_EQ(Highlighted(run.snapshots[i].screen), 2) << i;
    EXPECT_EQ(run.snapshots[i].sent.find("\x1b[2J"), std::string::npos) << i;
  }
  // Only the two items change: no clearing, no menu background again.
  EXPECT_EQ(run.snapshots[2].sent.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(run.snapshots[2].sent.find("[menu.ans]"), std::string::npos);
  // Enter on item 2 runs the mall map: no stores, one pause.
  EXPECT_NE(run.snapshots[9].sent.find(Ansi(12, 0) + "Sorry.... No Stores In This Mall Yet...."),
            std::string::npos);
  // Back at a full redraw with the highlight on item 1; "[" and Enter quit.
  EXPECT_NE(run.snapshots[10].sent.find("[menu.ans]"), std::string::npos);
  EXPECT_EQ(Highlighted(run.snapshots[10].screen), 1);
  EXPECT_NE(run.SentFrom(11).find("Thank you for using "), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
}

TEST_F(MainMenuTest, HotKeysInEitherCaseReturnToAFullRedraw) {
  DoorRun run(mall, {Enter(), Keys("i"), Enter(), Keys("]"), Keys("o"), Enter(), Keys("S"), Enter(),
                     Enter(), Keys("d"), Enter(), Keys("b"), Enter(), Keys("q")});
  ASSERT_TRUE(run.ended);
  ASSERT_EQ(run.snapshots.size(), 14u);
  // Help: help.ans through the text-file display, then a pause.
  EXPECT_NE(run.snapshots[2].sent.find("[help.ans]"), std::string::npos);
  EXPECT_NE(run.snapshots[2].sent.find("ENTER"), std::string::npos);
  // "o": the offline manager download, here without the archive; "S": the store manager login.
  EXPECT_NE(run.snapshots[5].sent.find("Doesn't have OWNERKIT.ZIP Available"), std::string::npos);
  EXPECT_NE(run.snapshots[7].sent.find("Please Enter Your CODE"), std::string::npos);
  EXPECT_NE(run.snapshots[8].sent.find("WRONG CODE. PLEASE CONSULT SYSOP."), std::string::npos);
  EXPECT_NE(run.snapshots[10].sent.find("The Following Businesses are Located in the MAll..."),
            std::string::npos);
  EXPECT_NE(
      run.snapshots[12].sent.find(Ansi(5, 0) + "The Following Business is Located in the MAll..."),
      std::string::npos);
  for (size_t i : {3u, 6u, 9u, 11u, 13u}) {
    EXPECT_NE(run.snapshots[i].sent.find("[menu.ans]"), std::string::npos) << i;
    EXPECT_EQ(Highlighted(run.snapshots[i].screen), 1) << i;
  }
  EXPECT_NE(run.SentFrom(13).find("Thank you for using "), std::string::npos);
}

TEST_F(MainMenuTest, CallerWithoutAnsiGetsTheTextScreens) {
  RunOptions options;
  options.ansiCaller = false;
  DoorRun run(mall, {Enter(), Keys("Q")}, options);
  ASSERT_TRUE(run.ended);
  EXPECT_NE(run.snapshots[0].sent.find("[open.asc]"), std::string::npos);
  EXPECT_NE(run.snapshots[1].sent.find("[menu.asc]"), std::string::npos);
  EXPECT_NE(run.snapshots[1].sent.find("Instructions"), std::string::npos);
  EXPECT_EQ(run.snapshots[1].sent.find("\x1b["), std::string::npos);
}

}  // namespace
}  // namespace mall::testing
