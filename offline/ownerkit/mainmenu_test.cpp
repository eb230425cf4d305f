#include "offline/ownerkit/mainmenu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "offline/ownerkit/help.h"
#include "offline/ownerkit/ownerkit_testing.h"
#include "platform/cellbuffer.h"
#include "platform/files_testing.h"
#include "platform/goldenscreen_testing.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace ownerkit {
namespace {

using testing::OwnerTest;

namespace keys = platform::keys;

// Scripts here begin with Open, or with RollingIn and the answers one by one when the screens in
// between are to be captured.
class MainMenuTest : public OwnerTest {
 protected:
  // The opening screen answered: Enter, then the store code.
  void Open(const std::string& code) {
    // The pause has to come before the first key, or the Enter for "Press [ENTER]" would be
    // dropped with the rolling boxes.
    RollingIn();
    Type("");
    Type(code);
  }
  // Keys typed while the boxes roll in are dropped: the script waits for them.
  void RollingIn() { screen.PushPause(4000); }
  // The order manager draws the same title in the same place, so the first line of text and the
  // corner's colour tell the two apart: 0x5D here (13 on 5, 5 * 16 + 13), 0x33 there.
  static bool MainMenuShown(const platform::CellBuffer& cells) {
    return cells.RowText(7, 7, 40) == "***Quillsoft's OFFLine Manager*** " &&
           cells.RowText(10, 7, 39) == " Store Manager.  Here you will be" &&
           cells.At(1, 1).attr == 0x5D;
  }
  // Puts an executable file where the fixture's stockerPath points. Its contents play no part,
  // because the test processes record a run instead of starting one.
  void WriteStocker() {
    WriteFile("stocker", "#!/bin/sh\n");
    ASSERT_EQ(chmod(PathOf("stocker").c_str(), 0755), 0);
  }
};

TEST_F(MainMenuTest, OpeningScreenStoreCodeAndQuit) {
  RollingIn();
  screen.PushSnapshot();  // at "Press [ENTER]"
  Type("");
  screen.PushSnapshot();  // at the store code
  Type("BOOKNOOK");
  screen.PushSnapshot();  // the main menu
  Choose(7);
  RunOwnerkit(owner);
  EXPECT_TRUE(screen.scriptDone());
  EXPECT_EQ(owner.storeCode, "BOOKNOOK");

  // The title on the whole first row, none of the backdrop; the boxes with their lines rolled in
  // (the last line sits on the box's last rolling row, "Utility" with an empty line rolled in
  // after it), each frame with its shadow to the lower left; the backdrop down to row 23.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(screen.snapshots()[0],
                                                     "offline/ownerkit/testdata/opening.screen"));

  const platform::CellBuffer& code = screen.snapshots()[1];
  EXPECT_EQ(code.RowText(21, 5, 61), " Please Enter Below the 1-8 Character CODE [NOT PASSWORD]");
  EXPECT_EQ(code.RowText(22, 5, 46), " Your SysOp Gave You, Then Press [ENTER] :");
  EXPECT_EQ(code.At(21, 5).attr, 0x70);

  EXPECT_TRUE(MainMenuShown(screen.snapshots()[2]));
  EXPECT_EQ(screen.cells().At(10, 10).attr, 0x07);  // Quit clears the screen
}

// A code stocker would refuse, or that would name a file stocker does not edit, is asked again
// with the reason under the box: the box's frame stays and a shorter reason leaves nothing of a
// longer one.
TEST_F(MainMenuTest, AStoreCodeStockerWouldRefuseIsAskedAgainWithTheReason) {
  RollingIn();
  Type("");
  Type("../SHOP1");
  screen.PushSnapshot();
  Type(" SHOP1");
  screen.PushSnapshot();
  Type("TOOLONGCODE");
  Type("123");
  Type("");
  Type("SHOP1");
  OpeningScreen(owner);
  EXPECT_EQ(owner.storeCode, "SHOP1");
  EXPECT_TRUE(screen.scriptDone());
  const platform::CellBuffer& first = screen.snapshots()[0];
  EXPECT_EQ(platform::TrimRight(RowOf(first, 25)),
            "  A store code names no folder: leave out / \\ and :. Please enter it again.");
  EXPECT_EQ(first.At(24, 30).ch, 0xCD);  // the box's frame, untouched
  const std::string second = RowOf(screen.snapshots()[1], 25);
  EXPECT_EQ(platform::TrimRight(second), "  A store code holds no blanks. Please enter it again.");
  EXPECT_EQ(screen.snapshots()[1].At(25, 80).attr, 0x4E);
}

// The first failure comes out of the help browser, the second out of the order view below the
// order manager's menu. Both menus are left by the failure itself, so the script has no Quit for
// either of them.
TEST_F(MainMenuTest, TwoFailuresInARowEachBringBackTheMainMenu) {
  Open("SHOP1");
  Choose(1);                     // Help
  Type("");                      // its introduction
  screen.PushKey(keys::kEnter);  // General Help: 11.hlp is nowhere
  screen.PushSnapshot();
  // Works only if the main menu came back with item 1 highlighted, since Choose counts its Downs
  // from there.
  Choose(6);  // Order History
  Choose(1);  // View: there is no SHOP1.ORD
  screen.PushSnapshot();
  Choose(7);
  RunOwnerkit(owner);
  EXPECT_TRUE(screen.scriptDone());
  ASSERT_EQ(screen.snapshots().size(), 2u);
  for (const platform::CellBuffer& menu : screen.snapshots()) EXPECT_TRUE(MainMenuShown(menu));
  EXPECT_NE(screen.snapshots()[0].RowText(25, 1, 80).find("11.hlp"), std::string::npos);
  EXPECT_NE(screen.snapshots()[1].RowText(25, 1, 80).find("SHOP1.ORD"), std::string::npos);
  // 0x4E is yellow on red (4 * 16 + 14), the colour of the failure message on row 25.
  EXPECT_EQ(screen.snapshots()[1].At(25, 1).attr, 0x4E);
}

// The stocker gets the store code as its one argument and runs in the store's folder; afterwards
// the owner is back on the main menu.
TEST_F(MainMenuTest, StoreMaintenanceStartsStockerWithTheCodeAndComesBack) {
  WriteStocker();
  Open("SHOP1");
  Choose(3);
  screen.PushSnapshot();
  Choose(7);
  RunOwnerkit(owner);
  ASSERT_EQ(processes.calls.size(), 1u);
  EXPECT_EQ(processes.calls[0].argv, (std::vector<std::string>{PathOf("stocker"), "SHOP1"}));
  EXPECT_EQ(processes.calls[0].workingDirectory, folder.path());
  EXPECT_TRUE(MainMenuShown(screen.snapshots()[0]));
  // Row 25 is where a failure would show its message; blank means the run counted as a success.
  EXPECT_EQ(screen.snapshots()[0].RowText(25, 1, 10), std::string(10, ' '));
}

// stocker ending with a failure (a full disk, a file it cannot write) is said on the menu with
// its status and its last word, so the owner knows the product typed was not kept.
TEST_F(MainMenuTest, AStockerFailureIsShownOnTheMenu) {
  WriteStocker();
  struct Case {
    int status;
    std::string said;  // on stocker's standard error
    std::string shown;
  } cases[] = {
      {1, "stocker: SHOP1.DPT: No space left on device (failure 61)\n",
       "the product manager ended with status 1: stocker: SHOP1.DPT: No space left on device"},
      {128 + 6, "", "the product manager was ended by signal 6"},
      {2, "stocker: \"x\x1b[2J\" is not a store code\nusage: stocker STORE-CODE\n",
       "ended with status 2: usage: stocker STORE-CODE"},
  };
  for (const Case& c : cases) {
    processes.onRun = [&](const platform::RunRequest& request) {
      if (!c.said.empty()) {
        EXPECT_EQ(write(request.stderrFd, c.said.data(), c.said.size()),
                  static_cast<ssize_t>(c.said.size()));
      }
      return c.status;
    };
    Open("SHOP1");
    Choose(3);
    screen.PushSnapshot();
    Choose(7);
    RunOwnerkit(owner);
    ASSERT_TRUE(screen.scriptDone());
    const platform::CellBuffer& menu = screen.snapshots().back();
    EXPECT_TRUE(MainMenuShown(menu));
    const std::string rows = platform::TrimRight(RowOf(menu, 24)) + RowOf(menu, 25);
    EXPECT_NE(rows.find(c.shown), std::string::npos) << rows;
    EXPECT_EQ(rows.find('\x1b'), std::string::npos);
  }
}

// No stocker is written here. The failure comes before a start is attempted, so the list of
// recorded calls stays empty.
TEST_F(MainMenuTest, MissingStockerIsAFailureOnTheMenu) {
  Open("SHOP1");
  Choose(3);
  screen.PushSnapshot();
  Choose(7);
  RunOwnerkit(owner);
  EXPECT_TRUE(processes.calls.empty());
  EXPECT_NE(screen.snapshots()[0].RowText(25, 1, 80).find("stocker"), std::string::npos);
}

// Snapshots in order: 0 the notice of item 4, 1 the calendar as it opens, 2 the calendar after one
// Right, 3 the main menu again.
TEST_F(MainMenuTest, DraftServicesAndCalendar) {
  Open("SHOP1");
  Choose(4);
  screen.PushSnapshot();
  Type("");
  Choose(5);
  screen.PushSnapshot();
  // Escape closes the calendar, so item 5 is chosen a second time before the arrow key; the second
  // visit ends with Enter instead.
  screen.PushKey(keys::kEscape);
  Choose(5);
  screen.PushKey(keys::kRight);
  screen.PushSnapshot();
  screen.PushKey(keys::kEnter);
  screen.PushSnapshot();
  Choose(7);
  RunOwnerkit(owner);
  EXPECT_TRUE(screen.scriptDone());
  const auto& shots = screen.snapshots();
  EXPECT_EQ(shots[0].RowText(1, 1, 47), "This Module Under Construction. Press [ENTER] :");
  EXPECT_EQ(shots[0].At(1, 1).attr, 0x0C);
  // The calendar opens on the clock's month, June 1995, in the centre.
  bool june = false, july = false;
  // Looks through all 25 rows, so the test does not depend on the row the month's name is drawn
  // on.
  for (int row = 1; row <= 25; ++row) {
    june |= shots[1].RowText(row, 1, 80).find(" June ") != std::string::npos;
    july |= shots[2].RowText(row, 1, 80).find(" July ") != std::string::npos;
  }
  EXPECT_TRUE(june);
  EXPECT_TRUE(july);
  EXPECT_EQ(shots[1].RowText(2, 15, 60), " Use LEFT or RIGHT ARROW Keys to Advance Month");
  EXPECT_EQ(shots[1].At(10, 2).attr, 0x5D);
  EXPECT_TRUE(MainMenuShown(shots[3]));
}

class HelpTest : public OwnerTest {
 protected:
  // Numbered lines with DOS line ends, so that a test can tell from a line's number where a page
  // begins. The name may lead into a subfolder of the test's folder.
  void WriteHelp(const std::string& name, int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "help line " + std::to_string(i) + "\r\n";
    WriteFile(name, text);
  }
};

TEST_F(HelpTest, EscapeInTheBarLeavesTheBrowser) {
  screen.PushSnapshot();
  Type("");                       // the introduction
  screen.PushKey(keys::kEscape);  // in the bar
  ASSERT_TRUE(HelpBrowser(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  const platform::CellBuffer& intro = screen.snapshots()[0];
  EXPECT_EQ(intro.RowText(5, 5, 42), "    ***  Storevia Online Help   ***   ");
  EXPECT_EQ(intro.RowText(7, 5, 39), " How to Use ONline Help: A menu bar");
  EXPECT_EQ(intro.RowText(24, 1, 28), "Press [ENTER] To Continue...");
  EXPECT_EQ(intro.At(24, 1).attr, 0x0C);
}

TEST_F(HelpTest, AFileOfFiftyLinesStopsTwiceAndTheBrowserStartsOver) {
  WriteHelp("31.hlp", 50);
  Type("");
  screen.PushKeys({keys::kRight, keys::kRight, keys::kEnter});  // STORE INFO, Files Involved
  LookThenEnter(4);  // three pages of the file, then the introduction again
  // Up from the first entry wraps round to the last one.
  screen.PushKeys({keys::kUp, keys::kEnter});  // QUIT to Main Menu, from the bottom
  ASSERT_TRUE(HelpBrowser(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  const auto& shots = screen.snapshots();
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0].RowText(1, 1, 11), "help line 1");
  EXPECT_EQ(shots[0].RowText(22, 1, 12), "help line 22");
  EXPECT_EQ(shots[0].RowText(23, 1, 14), "Press [ENTER]:");
  EXPECT_EQ(shots[0].At(1, 1).attr, 0x03);
  EXPECT_EQ(shots[1].RowText(1, 1, 12), "help line 23");
  EXPECT_EQ(shots[1].RowText(23, 1, 14), "Press [ENTER]:");
  EXPECT_EQ(shots[2].RowText(1, 1, 12), "help line 45");
  EXPECT_EQ(shots[2].RowText(6, 1, 12), "help line 50");
  EXPECT_EQ(shots[2].RowText(7, 1, 37), "Press [ENTER] to Return to Help Menu:");
  EXPECT_EQ(shots[3].RowText(5, 5, 42), "    ***  Storevia Online Help   ***   ");
}

TEST_F(HelpTest, HelpFilesInTheKitAboveAProgramFolderOfItsOwn) {
  ASSERT_EQ(mkdir(owner.settings.programFolder.c_str(), 0755), 0);
  owner.settings.programFolder += "/aarch64";
  ASSERT_EQ(mkdir(owner.settings.programFolder.c_str(), 0755), 0);
  WriteHelp("program/11.hlp", 1);
  Type("");
  screen.PushKey(keys::kEnter);  // General Help
  screen.PushSnapshot();
  Type("");
  Type("");
  screen.PushKey(keys::kEscape);
  ASSERT_TRUE(HelpBrowser(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  EXPECT_EQ(screen.snapshots()[0].RowText(1, 1, 11), "help line 1");
}

// The help file lies only in the program's folder, not in the store's, and has to be found there.
TEST_F(HelpTest, HelpFilesBesideTheProgramAndUnderConstruction) {
  // The fixture sets the path of this folder but does not create it.
  ASSERT_EQ(mkdir(owner.settings.programFolder.c_str(), 0755), 0);
  WriteHelp("program/43.hlp", 1);
  Type("");
  // Left from the first heading wraps round to the last.
  screen.PushKeys({keys::kLeft, keys::kEnter});  // SERVICES, Under Construction: the browser again
  Type("");
  screen.PushKeys(
      {keys::kLeft, keys::kLeft, keys::kDown, keys::kDown, keys::kEnter});  // MANAGEMENT, Uploading
  screen.PushSnapshot();
  // The first Enter leaves the page of help, the second the introduction that comes up again after
  // it.
  Type("");
  Type("");
  screen.PushKeys({keys::kUp, keys::kEnter});
  ASSERT_TRUE(HelpBrowser(owner).ok());
  EXPECT_TRUE(screen.scriptDone());
  EXPECT_EQ(screen.snapshots()[0].RowText(1, 1, 11), "help line 1");
}

// The help files the kit ships are shown as they are, a line a row: none is wider than the screen.
TEST(HelpFilesTest, EveryLineFitsTheScreen) {
  for (const char* name : {"11.hlp", "12.hlp", "21.hlp", "22.hlp", "31.hlp", "32.hlp", "33.hlp",
                           "41.hlp", "42.hlp", "43.hlp"}) {
    const std::string text =
        platform::testing::ReadTestFile(std::string(STOREVIA_SOURCE_DIR) + "/demo/" + name);
    ASSERT_FALSE(text.empty()) << name;
    for (const std::string& line : malldata::SplitLines(text)) {
      EXPECT_LE(line.size(), 80u) << name << ": " << line;
    }
  }
}

}  // namespace
}  // namespace ownerkit
