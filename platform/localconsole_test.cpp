/*
 * Tests the console without a terminal by writing text and reading back cells, attribute and
 * cursor. A table covers single sequences on a fresh console; separate tests cover what needs
 * several steps: sequences cut in two, scrolling in both windows, the key queue and the decision
 * to render. Consoles start in the 23-row window with attribute 0x07, so tests of the whole screen
 * first call RestrictToCallerRows(false).
 */
#include "platform/localconsole.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pckeys.h"

namespace platform {
namespace {

constexpr uint8_t kWhiteOnBlack = 0x07;

// One row of the table: text written to a fresh console, then one cell, the attribute in force
// and the cursor afterwards.
struct AnsiCase {
  const char* name;
  // A std::string, so that a case can contain a NUL byte.
  std::string input;
  int row, col;      // the cell looked at
  // Compared as uint8_t, since code page 437 characters such as 0xCD are negative in a signed
  // char.
  char ch;           // its character
  uint8_t cellAttr;  // its attribute
  int cursorRow, cursorCol;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const AnsiCase& c, std::ostream* out) { *out << c.name; }

class AnsiTable : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiTable, CellsAttributesAndCursor) {
  const AnsiCase& c = GetParam();
  LocalConsole console;
  console.Write(c.input);
  const Cell cell = console.cells().At(c.row, c.col);
  EXPECT_EQ(cell.ch, static_cast<uint8_t>(c.ch)) << c.name;
  EXPECT_EQ(cell.attr, c.cellAttr) << c.name;
  EXPECT_EQ(console.cursorRow(), c.cursorRow) << c.name;
  EXPECT_EQ(console.cursorCol(), c.cursorCol) << c.name;
}

// Some expected values need working out. The relative moves go from row 10 to 7 and 9, and from
// column 10 to 15 and 13. A character written in column 80 leaves the cursor at 80, not 81. In the
// blink case the second sequence contains no 0, so bright carries over and the foreground is 7 + 8
// = 15; 39 likewise resets the colour but not bright. Reverse turns green on blue (2, 1) into (1,
// 2).
INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiTable,
    ::testing::Values(
        AnsiCase{"plain", "AB", 1, 2, 'B', kWhiteOnBlack, 1, 3},
        AnsiCase{"position H", "\x1b[5;10HX", 5, 10, 'X', kWhiteOnBlack, 5, 11},
        AnsiCase{"position f", "\x1b[12;40fY", 12, 40, 'Y', kWhiteOnBlack, 12, 41},
        AnsiCase{"position defaults", "\x1b[5;5H\x1b[HZ", 1, 1, 'Z', kWhiteOnBlack, 1, 2},
        AnsiCase{"row beyond the window clamps", "\x1b[25;1HQ", 23, 1, 'Q', kWhiteOnBlack, 23, 2},
        AnsiCase{"relative moves", "\x1b[10;10H\x1b[3A\x1b[2B\x1b[5C\x1b[2D*", 9, 13, '*',
                 kWhiteOnBlack, 9, 14},
        AnsiCase{"moves stop at the edges", "\x1b[99A\x1b[99D\x1b[99C+", 1, 80, '+', kWhiteOnBlack,
                 1, 80},
        AnsiCase{"the largest counts stop at the edges too",
                 "\x1b[10;10H\x1b[2147483647B\x1b[2147483647C!", 23, 80, '!', kWhiteOnBlack, 23,
                 80},
        AnsiCase{"door prefix light red on blue", "\x1b[1;31;44mR", 1, 1, 'R', MakeAttr(12, 1), 1,
                 2},
        AnsiCase{"dark cyan on black", "\x1b[0;36;40mC", 1, 1, 'C', MakeAttr(3, 0), 1, 2},
        AnsiCase{"bright then blink stays bright", "\x1b[1;37;40m\x1b[5;37;40mW", 1, 1, 'W',
                 MakeAttr(15, 0, true), 1, 2},
        AnsiCase{"reset after colour", "\x1b[1;33;41m\x1b[0mN", 1, 1, 'N', kWhiteOnBlack, 1, 2},
        AnsiCase{"22 and 25 undo bright and blink", "\x1b[1;5;32m\x1b[22;25mG", 1, 1, 'G',
                 MakeAttr(2, 0), 1, 2},
        AnsiCase{"39 and 49 defaults", "\x1b[1;35;46m\x1b[39;49mD", 1, 1, 'D', MakeAttr(15, 0), 1,
                 2},
        AnsiCase{"reverse", "\x1b[0;32;44m\x1b[7mV", 1, 1, 'V', MakeAttr(1, 2), 1, 2},
        AnsiCase{"empty SGR resets", "\x1b[1;31m\x1b[mE", 1, 1, 'E', kWhiteOnBlack, 1, 2},
        AnsiCase{"clear screen homes and fills with colour", "XYZ\x1b[44m\x1b[2J", 1, 2, ' ',
                 MakeAttr(7, 1), 1, 1},
        AnsiCase{"clear to end of line", "ABCDEF\x1b[1;3H\x1b[41m\x1b[K", 1, 4, ' ', MakeAttr(7, 4),
                 1, 3},
        AnsiCase{"clear to end of line keeps the left part", "ABCDEF\x1b[1;3H\x1b[K", 1, 2, 'B',
                 kWhiteOnBlack, 1, 3},
        AnsiCase{"save and restore", "\x1b[4;7H\x1b[s\x1b[20;1Hxx\x1b[uS", 4, 7, 'S', kWhiteOnBlack,
                 4, 8},
        AnsiCase{"CR LF and backspace", "abc\r\nde\bF", 2, 2, 'F', kWhiteOnBlack, 2, 3},
        AnsiCase{"code page 437 bytes kept", "\xC9\xCD\xBB", 1, 2, '\xCD', kWhiteOnBlack, 1, 4},
        AnsiCase{"column 80 wraps on the next character", std::string(80, '-') + "W", 2, 1, 'W',
                 kWhiteOnBlack, 2, 2},
        AnsiCase{"80 columns then CR LF is one line", std::string(80, '=') + "\r\nL", 2, 1, 'L',
                 kWhiteOnBlack, 2, 2},
        AnsiCase{"unknown sequence dropped", "\x1b[6n\x1b[=7hOK", 1, 1, 'O', kWhiteOnBlack, 1, 3},
        AnsiCase{"bell and NUL show nothing", std::string("a\a\0b", 4), 1, 2, 'b', kWhiteOnBlack, 1,
                 3}),
    [](const ::testing::TestParamInfo<AnsiCase>& named) {
      // GoogleTest accepts only letters, digits and underscores here, so "position H" becomes
      // position_H. Names must still differ after this replacement.
      std::string name;
      for (const char ch : std::string(named.param.name)) name += std::isalnum(ch) ? ch : '_';
      return name;
    });

TEST(LocalConsole, SequenceSplitAcrossWritesIsKept) {
  LocalConsole console;
  // Bright 33 is colour 6 + 8 = 14 and 44 is background 1; the K lands at row 3, column 4.
  const std::string whole = "\x1b[1;33;44m\x1b[3;4HK";
  // Every split point, including inside the ESC [ prefix and between parameters.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    // A fresh console for each cut, so nothing left from the one before can hide a lost byte. At
    // the first and last cut one of the two writes is empty.
    LocalConsole split;
    split.Write(whole.substr(0, cut));
    split.Write(whole.substr(cut));
    EXPECT_EQ(split.cells().At(3, 4), (Cell{'K', MakeAttr(14, 1)})) << "cut at " << cut;
    EXPECT_EQ(split.cursorCol(), 5) << "cut at " << cut;
  }
}

TEST(LocalConsole, RestrictedWindowScrollsRowsOneTo23AndLeavesTheStatusLine) {
  LocalConsole console;
  // Rows 24 and 25 can be reached only with the whole screen as the window; otherwise MoveCursor
  // would clamp both to 23.
  console.RestrictToCallerRows(false);
  console.MoveCursor(24, 1);
  console.Write("status 24");
  console.MoveCursor(25, 1);
  // 9 + 71 characters fill the row exactly. Were the wrap not put off, the last one would scroll
  // the screen and move "status 24" up to row 23.
  console.Write("status 25" + std::string(71, '.'));  // the last cell of the screen: no scroll
  EXPECT_EQ(console.cells().RowText(1, 1, 5), "     ");
  EXPECT_EQ(console.cells().At(25, 80).ch, '.');

  console.RestrictToCallerRows(true);
  console.MoveCursor(1, 1);
  console.Write("top");
  console.MoveCursor(23, 1);
  // The LF on row 23 scrolls the window once: "bottom" moves to row 22, "next" starts on the blank
  // row 23, and row 1 takes over the empty row 2.
  console.Write("bottom\r\nnext");
  EXPECT_EQ(console.cells().RowText(22, 1, 6), "bottom");
  EXPECT_EQ(console.cells().RowText(23, 1, 4), "next");
  EXPECT_EQ(console.cells().RowText(1, 1, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(console.cells().RowText(24, 1, 9), "status 24");
  EXPECT_EQ(console.cells().RowText(25, 1, 9), "status 25");
  EXPECT_EQ(console.cursorRow(), 23);

  // Clear screen inside the window keeps the status line.
  console.Write("\x1b[2J");
  EXPECT_EQ(console.cells().RowText(23, 1, 4), "    ");
  EXPECT_EQ(console.cells().RowText(24, 1, 9), "status 24");
}

TEST(LocalConsole, WholeScreenWindowScrollsAll25Rows) {
  LocalConsole console;
  console.RestrictToCallerRows(false);
  console.Write("first");
  console.MoveCursor(25, 1);
  // The same line end on row 25 now moves all rows, so "last" goes to row 24 and "first" is lost.
  console.Write("last\r\n");
  EXPECT_EQ(console.cells().RowText(24, 1, 4), "last");
  EXPECT_EQ(console.cells().RowText(1, 1, 5), "     ");
  EXPECT_EQ(console.cursorRow(), 25);
}

TEST(LocalConsole, LongTextWrapsAndScrollsInTheWindow) {
  LocalConsole console;
  std::string text;
  for (int line = 0; line < 30; ++line) text += std::string(80, static_cast<char>('A' + line % 26));
  console.Write(text);
  // 30 full lines in a 23-row window: the last 23 remain, the cursor rests after the last cell.
  EXPECT_EQ(console.cells().At(1, 1).ch, 'A' + 7);
  EXPECT_EQ(console.cells().At(23, 80).ch, 'A' + 29 % 26);
  EXPECT_EQ(console.cursorRow(), 23);
  // The wrap after the last character is still pending; had it been carried out, the bottom row
  // would be blank and the cursor in column 1.
  EXPECT_EQ(console.cursorCol(), 80);
}

TEST(LocalConsole, QueuedKeysComeFirst) {
  LocalConsole console;
  EXPECT_FALSE(console.KeyWaiting());
  console.QueueKey(key::kF10);
  console.QueueKey('a');
  // Asking must not use up a key: both are still there for the reads below, in the order they were
  // queued.
  EXPECT_TRUE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(), key::kF10);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(console.ReadKey(), std::nullopt);
  // No mirror, so there is no descriptor to wait on.
  EXPECT_EQ(console.PollFd(), -1);
}

// A mirror that records what it was asked to show.
class RecordingMirror : public TerminalMirror {
 public:
  // The counter belongs to the test and must outlive the console, which owns the mirror; the test
  // therefore declares it first.
  explicit RecordingMirror(int* renders) : renders_(renders) {}
  void Render(const CellBuffer&, int, int, bool) override { ++*renders_; }
  std::optional<int> ReadKey() override { return std::nullopt; }
  int PollFd() const override { return -1; }
  void Suspend() override {}
  void Resume() override {}

 private:
  int* renders_;
};

TEST(LocalConsole, RefreshRendersOnlyWhenSomethingChanged) {
  int renders = 0;
  LocalConsole console(std::make_unique<RecordingMirror>(&renders));
  console.Refresh();
  console.Refresh();
  // The first call draws even an untouched console; the second finds the same generation and
  // cursor and returns.
  EXPECT_EQ(renders, 1);
  console.Write("x");
  console.Refresh();
  EXPECT_EQ(renders, 2);
  // Changes no cell, so this render is owed to the cursor position alone.
  console.MoveCursor(5, 5);
  console.Refresh();
  EXPECT_EQ(renders, 3);
  // Resume renders by itself, without a Refresh from the caller.
  console.Resume();  // after a shell the whole screen is shown again
  EXPECT_EQ(renders, 4);
}

}  // namespace
}  // namespace platform
