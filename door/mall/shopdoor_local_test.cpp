// The built shopdoor's local session on the sysop's terminal: an 80 x 25 tmux window shows the
// opening banner and the main menu through curses, in box characters and colours, and "Q" takes
// the sysop back to the shell. A tmux pane is a caller's terminal too, of the xterm family and
// speaking UTF-8.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/product.h"
#include "platform/builtprogram_testing.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/tmux_testing.h"

namespace mall::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Row `row` (1-based) of a captured screen.
std::string Row(const std::string& screen, int row) {
  std::istringstream lines(screen);
  std::string line;
  for (int at = 1; std::getline(lines, line); ++at)
    if (at == row) return line;
  return "";
}

// `width` characters of row `row` from column `column` (1-based) of a captured screen.
std::string TextAt(const std::string& screen, int row, int column, int width) {
  const std::string line = Row(screen, row);
  auto isContinuation = [&](size_t i) {
    return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
  };
  size_t from = 0;
  for (int at = 1; at < column && from < line.size(); ++at)
    for (++from; isContinuation(from);) ++from;
  size_t to = from;
  for (int n = 0; n < width && to < line.size(); ++n)
    for (++to; isContinuation(to);) ++to;
  return line.substr(from, to - from);
}

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The colour of one character cell, as the PC's 16 colours (bold or 90-97 make the light ones).
struct Pen {
  int fg = 7;
  int bg = 0;
  bool operator==(const Pen&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pen& pen) {
  return out << "fg " << pen.fg << " bg " << pen.bg;
}

// The pen of row `row`, column `column` (1-based) of a screen captured with its colours
// ("capture-pane -e", where a pen carries on from one row to the next).
Pen PenAt(const std::string& screen, int row, int column) {
  int fg = 7, bg = 0;
  bool bold = false;
  int atRow = 1, atColumn = 0;
  for (size_t i = 0; i < screen.size();) {
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      const size_t end = screen.find('m', i);
      if (end == std::string::npos) break;
      std::istringstream codes(screen.substr(i + 2, end - i - 2));
      std::string code;
      while (std::getline(codes, code, ';')) {
        const int n = code.empty() ? 0 : std::stoi(code);
        if (n == 0)
          fg = 7, bg = 0, bold = false;
        else if (n == 1)
          bold = true;
        else if (n == 22)
          bold = false;
        else if (n >= 30 && n <= 37)
          fg = platform::PcColourOf(n - 30);
        else if (n == 39)
          fg = 7;
        else if (n >= 40 && n <= 47)
          bg = platform::PcColourOf(n - 40);
        else if (n == 49)
          bg = 0;
        else if (n >= 90 && n <= 97)
          fg = platform::PcColourOf(n - 90) + 8;
      }
      i = end + 1;
      continue;
    }
    if (screen[i] == '\n') {
      ++atRow;
      atColumn = 0;
    } else if (++atColumn == column && atRow == row) {
      return Pen{fg < 8 && bold ? fg + 8 : fg, bg};
    }
    i += 1;
    while (i < screen.size() && (static_cast<unsigned char>(screen[i]) & 0xC0) == 0x80) ++i;
  }
  return Pen{-1, -1};
}

TEST(ShopdoorLocal, OpeningBannerMainMenuAndQuitOnAnEightyByTwentyFiveTerminal) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;

  MallDir mall;
  for (const char* name : {"open.ans", "menu.ans", "help.ans", "order.ans"})
    std::filesystem::copy_file(std::string(STOREVIA_DEMO_DIR) + "/" + name, mall.File(name));
  mall.AddStore("SHOP1", MakeStore("Toy Barn"), "Springfield, IL");
  mall.AddStore("SHOP2", MakeStore("Book Nook"), "Shelbyville, IL");
  // Without a locale the door picks C.UTF-8 itself. The exit status lands in a file.
  mall.Write("run.sh", "env -u LANG -u LC_ALL -u LC_CTYPE TERM=xterm-256color '" + program +
                           "' LOCAL\necho $? > exit.txt\nexec sleep 30\n");

  // The window keeps what curses drew after the program ends (no alternate screen), so the
  // farewell can be read there.
  platform::testing::TmuxWindow tmux(mall.path(), "shopdoor-local",
                                     "set -g alternate-screen off\n");
  ASSERT_TRUE(tmux.Start("sh run.sh"));

  // The opening banner, under the status line of the local session.
  ASSERT_TRUE(
      tmux.WaitForSettledScreen({"Storevia Version .90 InterBBS Shopping Center", "HOME=Help"}))
      << tmux.Screen();
  std::string screen = tmux.Screen();
  std::string coloured = tmux.Screen(true);
  EXPECT_EQ(Row(screen, 2),
            "          Quillsoft's Storevia  Version .90  --  InterBBS Shopping Mall")
      << screen;
  EXPECT_EQ(Row(screen, 6), std::string(14, ' ') + "\u2554" + Repeat("\u2550", 49) + "\u2557");
  EXPECT_EQ(Row(screen, 7), std::string(14, ' ') + "\u2551" + std::string(49, ' ') + "\u2551");
  EXPECT_EQ(Row(screen, 8),
            std::string(14, ' ') + "\u2551  Storevia Version .90 InterBBS Shopping Center  \u2551");
  EXPECT_EQ(Row(screen, 10), std::string(14, ' ') + "\u255a" + Repeat("\u2550", 49) + "\u255d");
  EXPECT_EQ(TextAt(screen, 24, 1, 16), "1 (LOCAL) SysOp ");
  EXPECT_EQ(TextAt(screen, 24, 27, 24), "Quillsoft's Storevia .90");  // centred
  EXPECT_EQ(TextAt(screen, 25, 60, 9), "HOME=Help");
  EXPECT_EQ(PenAt(coloured, 2, 11), (Pen{13, 0})) << coloured;  // light magenta title
  EXPECT_EQ(PenAt(coloured, 6, 15), (Pen{8, 0}));               // dark grey frame
  EXPECT_EQ(PenAt(coloured, 8, 18), (Pen{15, 0}));              // white inside
  EXPECT_EQ(PenAt(coloured, 24, 1), (Pen{14, 4}));              // the node, yellow on red
  EXPECT_EQ(PenAt(coloured, 24, 3), (Pen{0, 7}));               // black on light grey
  EXPECT_EQ(PenAt(coloured, 25, 60), (Pen{0, 7}));

  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"\u2561 Main Menu \u255e", "Stores In Mall:"}))
      << tmux.Screen();
  screen = tmux.Screen();
  coloured = tmux.Screen(true);
  // The menu's double box from column 35 of row 9, its title in light red on red, the first
  // item highlighted (its hot key light red on blue, the rest white on blue), and the mall count.
  EXPECT_EQ(TextAt(screen, 9, 35, 24), "\u2554" + Repeat("\u2550", 10) + "\u2561 Main Menu \u255e")
      << screen;
  EXPECT_EQ(TextAt(screen, 9, 70, 1), "\u2557");
  EXPECT_EQ(TextAt(screen, 19, 70, 1), "\u255d");
  EXPECT_EQ(TextAt(screen, 12, 35, 15), "\u2551\u2591Instructions\u2591");
  EXPECT_EQ(TextAt(screen, 17, 35, 19), "\u2551\u2591Quit Back to BBS\u2591");
  EXPECT_EQ(TextAt(screen, 21, 3, 18), "Stores In Mall:  2");
  EXPECT_EQ(TextAt(screen, 24, 1, 16), "1 (LOCAL) SysOp ");
  EXPECT_EQ(PenAt(coloured, 9, 35), (Pen{3, 0})) << coloured;  // cyan frame
  EXPECT_EQ(PenAt(coloured, 9, 48), (Pen{12, 4}));
  EXPECT_EQ(PenAt(coloured, 12, 37), (Pen{12, 1}));
  EXPECT_EQ(PenAt(coloured, 12, 38), (Pen{15, 1}));
  EXPECT_EQ(PenAt(coloured, 17, 37), (Pen{12, 0}));  // "Q", not highlighted

  tmux.Keys("q");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Returning you to DOS"})) << tmux.Screen();
  std::string exitStatus;
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       (exitStatus = mall.Read("exit.txt")).empty() && Clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(exitStatus, "0\n");
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

// A terminal with an alternate screen gives back what was there before once the door ends: the
// session's last words are written again after it, and a terminal of 24 rows is told that the
// status line needs 25.
TEST(ShopdoorLocal, LastWordsStayOnTheTerminalAndTwentyFourRowsAreWarnedOf) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  for (const int rows : {25, 24}) {
    MallDir mall;
    mall.WriteScreenFiles();
    mall.Write("run.sh", "clear; TERM=xterm-256color '" + program +
                             "' LOCAL\necho $? > exit.txt\nexec sleep 30\n");
    platform::testing::TmuxWindow tmux(mall.path(), "shopdoor-words",
                                       "set -g alternate-screen on\n");
    ASSERT_TRUE(tmux.Start("sh run.sh", rows));
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Storevia Version .90 InterBBS Shopping Center"}))
        << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Stores In Mall:"})) << tmux.Screen();
    tmux.Keys("q");
    for (const auto deadline = Clock::now() + std::chrono::seconds(10);
         mall.Read("exit.txt").empty() && Clock::now() < deadline;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(mall.Read("exit.txt"), "0\n");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Returning you to DOS"})) << rows << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_EQ(screen.find("Stores In Mall:"), std::string::npos) << screen;  // the menu is gone
    const std::string warning = "rows 24-25 of the status line need 25 rows; this terminal has 24";
    EXPECT_EQ(screen.find(warning) != std::string::npos, rows == 24) << screen;
  }
}

// A caller whose terminal is of the xterm family (here tmux, the caller on the door's standard
// input and output): ESC[2J leaves its cursor where it was, so a screen file sent without a
// cursor position of its own starts at the top left only because the clear homes the cursor.
TEST(ShopdoorLocal, ACallersXtermStartsAClearedScreenAtTheTopLeft) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();  // "[help.ans]" and the others, without cursor positions
  mall.Write("run.sh", "STOREVIA_COMM=stdio TERM=xterm-256color '" + program +
                           "' door.cfg\necho $? > exit.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall.path(), "shopdoor-xterm");
  ASSERT_TRUE(tmux.Start("sh run.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"to Continue"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Stores In Mall:"})) << tmux.Screen();
  tmux.Keys("I");  // the help screen, shown line by line after a clear
  ASSERT_TRUE(tmux.WaitForSettledScreen({"[help.ans]", "to Continue"})) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_EQ(Row(screen, 1).substr(0, 10), "[help.ans]") << screen;
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Stores In Mall:"})) << tmux.Screen();
  tmux.Keys("Q");
  for (const auto deadline = Clock::now() + std::chrono::seconds(10);
       mall.Read("exit.txt").empty() && Clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(mall.Read("exit.txt"), "0\n");
}

struct PaneExchange {
  std::string marker;  // shown on the pane when the door waits
  std::string keys;    // tmux send-keys names
};

// A caller on a UTF-8 terminal, the pane (the door on its standard input and output), with the
// callers' character set given as `charset`: the shopping trip of shopdoor_pty_test.cpp, read
// off the pane's screen. Orders 2 red wagons, looks at the cart and leaves.
void ShoppingTripInATmuxPane(const std::string& charset) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string program = platform::testing::BuiltProgram("shopdoor");
  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  auto products = ToyBarnProducts();
  products[0].description[1] = platform::FitText("Caf\x82 colours, \xAE sturdy \xAF", 80);
  AddToyBarn(mall, products);
  mall.Write("run.sh", "STOREVIA_COMM=stdio STOREVIA_CALLER_CHARSET=" + charset +
                           " TERM=xterm-256color '" + program +
                           "' door.cfg\necho $? > exit.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall.path(), "shopdoor-utf8");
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

  const std::vector<PaneExchange> trip = {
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
  for (const PaneExchange& step : trip) {
    ASSERT_TRUE(tmux.WaitForSettledScreen({step.marker})) << step.marker << "\n" << tmux.Screen();
    screen = tmux.Screen();
    if (step.marker == "Red wagon") {
      // The product's text in the pane's own characters.
      EXPECT_NE(screen.find("Caf\u00e9 colours, \u00ab sturdy \u00bb"), std::string::npos)
          << screen;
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
