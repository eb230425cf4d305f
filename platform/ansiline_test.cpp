#include "platform/ansiline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cellbuffer.h"
#include "platform/localconsole.h"

namespace platform {
namespace {

// What a terminal (the door's own ANSI interpreter) shows after `bytes`: every cell, the cursor,
// and the attribute it would write the next character in (seen through one probe character).
struct Shown {
  explicit Shown(std::string_view bytes) {
    LocalConsole console;
    console.RestrictToCallerRows(false);
    console.Write(bytes);
    row = console.cursorRow();
    col = console.cursorCol();
    cells = console.cells();
    console.Write("\x1b[1;1HX");
    probe = console.cells().At(1, 1).attr;
  }
  CellBuffer cells;
  int row = 0;
  int col = 0;
  uint8_t probe = 0;
};

void ExpectSameScreen(std::string_view door, std::string_view line) {
  const Shown want(door);
  const Shown got(line);
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.col, want.col);
  EXPECT_EQ(got.probe, want.probe) << "the attribute the terminal is left in";
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const Cell a = want.cells.At(row, col);
      const Cell b = got.cells.At(row, col);
      ASSERT_TRUE(a.ch == b.ch && a.attr == b.attr) << "cell " << row << "," << col;
    }
}

// The line's bytes for the door's pieces, settled at the end as before a wait.
std::string Encoded(const std::vector<std::string>& pieces) {
  AnsiLineEncoder encoder;
  std::string out;
  for (const std::string& piece : pieces) encoder.Encode(piece, out);
  encoder.Settle(out);
  return out;
}

size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

struct Case {
  const char* name;
  std::vector<std::string> pieces;
};

TEST(AnsiLineEncoder, TheTerminalShowsTheSameCellsCursorAndAttribute) {
  const Case cases[] = {
      {"a marked-up text of the door",
       {"\x1b[12;37f\x1b[1;33;40m\x1b[0m\x1b[1;31;40mI\x1b[0m\x1b[1;33;40m\x1b[0m\x1b[1;37;40m"
        "nstructions\x1b[0m\x1b[1;33;40m\x1b[0m"}},
      {"empty colour runs that only place the cursor",
       {"\x1b[23;1f\x1b[1;37;40m\x1b[0m", "\x1b[5;9f\x1b[0;36;40m\x1b[0m",
        "\x1b[5;9f\x1b[1;37;40mX"}},
      {"bright and blinking, then blinking dark",
       {"\x1b[1;33;40m\x1b[5;33;40mB\x1b[0m\x1b[5;31;44mD"}},
      {"a dark colour after a bright one needs a reset",
       {"\x1b[1;36;40mA\x1b[0;34;40mB\x1b[0;37;40mC"}},
      {"an erase takes the colour set before it",
       {"\x1b[1;37;44m\x1b[2J\x1b[H\x1b[0;32;41m\x1b[K"}},
      {"a scrolled line takes the colour", {"\x1b[25;1f\x1b[0;30;46m\r\n\x1b[0mtext"}},
      {"sequences cut between sends", {"\x1b[1;3", "3;44mA\x1b", "[0", "mB\x1b[", "3;5HC"}},
      {"attributes the encoder does not keep",
       {"\x1b[0;1;4;35m\x1b[7mR\x1b[1;33mY\x1b[0mN\x1b[1mB"}},
      {"a cursor restored", {"\x1b[1;32m\x1b[s\x1b[10;10fX\x1b[uY\x1b[0;37;40mZ"}},
      {"ESC 7 and ESC 8",
       {"\x1b[1;31m\x1b"
        "7\x1b[0mA\x1b"
        "8B\x1b[1;31mC"}},
      {"a control inside a sequence", {"\x1b[1;3\r3mX\x1b[0mY"}},
      {"a lone ESC and a long sequence",
       {"\x1b\x1bq\x1b[" + std::string(80, '1') + "mZ\x1b[0;35mW"}},
      {"positions, moves and a report", {"\x1b[3;3f\x1b[4;4H\x1b[2CA\x1b[6n\x1b[1;1H\x1b[1B\bB"}},
      {"colour codes at the start of the call, before any reset",
       {"\x1b[1;37;40m\x1b[2JA\x1b[5;34mB"}},
      {"code page 437 characters and a bell", {"\x1b[0;33;40m\xC9\xCD\xBB\a\x1b[1;33;40m\xBA"}},
      {"a line of 80 characters wraps",
       {"\x1b[1;1H\x1b[0;32m" + std::string(80, 'x') + "\x1b[0my"}},
      {"a position where the cursor is already, and one after the last column",
       {"\x1b[0m\x1b[5;1fAB\x1b[5;3fC\x1b[5;78fXYZ\x1b[5;81fQ\x1b[6;1f\x1b[1;31m\x1b[6;1fR"}},
      {"line feeds in the middle of the screen and at its foot",
       {"\x1b[0m\x1b[3;5f\x1b[1;32;44mA\r\x1b[0m\n\x1b[1;32;44mB\x1b[23;1fC\x1b[0m\n\n\nD"}},
      {"moves up, down and sideways",
       {"\x1b[0m\x1b[10;10fA\x1b[2A\x1b[3CB\x1b[9;14fC\x1b[5DD\x1b[40BE"}},
      {"backspaces and tabs", {"\x1b[0m\x1b[4;4fAB\b\bC\x1b[4;5fD\tE\x1b[4;17fF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string door;
    for (const std::string& piece : c.pieces) door += piece;
    ExpectSameScreen(door, Encoded(c.pieces));
  }
}

TEST(AnsiLineEncoder, ACodeThatChangesNothingIsLeftOutAndARunBecomesOneCode) {
  // PutText's frame of every text: its colour, the text, a reset; the next text in its colour.
  // The first reset makes the terminal's attribute known.
  const std::string door =
      "\x1b[0m\x1b[1;1f\x1b[1;33;40mOne\x1b[0m\x1b[1;4f\x1b[1;33;40mTwo\x1b[0m"
      "\x1b[1;7f\x1b[0;37;40m\x1b[0m\x1b[1;31;40m\x1b[0m\x1b[1;33;40mThree\x1b[0m";
  const std::string line = Encoded({door});
  ExpectSameScreen(door, line);
  // One code to set yellow, none between the texts that share it, one reset at the end; the
  // positions are where each text leaves the cursor anyway.
  EXPECT_EQ(line, "\x1b[H\x1b[0;1;33mOneTwoThree\x1b[0m");
}

TEST(AnsiLineEncoder, APositionReplacedBeforeAnythingIsShownIsLeftOut) {
  const std::string line = Encoded({"\x1b[23;1f\x1b[0m\x1b[10;5fX"});
  EXPECT_EQ(Count(line, "f"), 1u) << line;
  EXPECT_NE(line.find("\x1b[10;5f"), std::string::npos);
}

TEST(AnsiLineEncoder, APositionTheCursorHasAlreadyIsLeftOutButNotAfterTheLastColumn) {
  const std::string line =
      Encoded({"\x1b[0m\x1b[9;35fA\x1b[9;36fB\x1b[9;79fCD\x1b[9;81fE\x1b[10;1fF"});
  // The positions that are needed go in their shortest form: a move, or the short absolute one.
  EXPECT_EQ(line, "\x1b[9;35f\x1b[0mAB\x1b[42CCD\x1b[9;81fE\x1b[10HF");
  // A line feed that cannot scroll carries no colour; one at the screen's foot does.
  EXPECT_EQ(Encoded({"\x1b[0m\x1b[3;1fA\r\x1b[1;44m\n\x1b[0mB"}), "\x1b[3H\x1b[0mA\r\nB");
  EXPECT_EQ(Encoded({"\x1b[0m\x1b[23;1fA\r\x1b[1;44m\n\x1b[0mB"}),
            "\x1b[23H\x1b[0mA\r\x1b[1;44m\n\x1b[0mB");
  // In UTF-8 a character above ASCII may be of any width: the next position is sent.
  AnsiLineEncoder utf8;
  utf8.SetUtf8(true);
  std::string out;
  utf8.Encode("\x1b[0m\x1b[2;1f\xE2\x95\x90\x1b[2;2fx", out);
  EXPECT_NE(out.find("\x1b[2;2f"), std::string::npos) << out;
}

TEST(AnsiLineEncoder, SettleLeavesTheTerminalAsTheDoorsBytesDo) {
  AnsiLineEncoder encoder;
  std::string out;
  encoder.Encode("\x1b[1;36mA\x1b[0m\x1b[20;1f", out);
  EXPECT_EQ(out, "\x1b[1;36mA");  // the reset and the place wait for what they are needed for
  encoder.Settle(out);
  EXPECT_EQ(out, "\x1b[1;36mA\x1b[20H\x1b[0m");
  encoder.Encode("\x1b[0m", out);
  encoder.Settle(out);
  EXPECT_EQ(out, "\x1b[1;36mA\x1b[20H\x1b[0m") << "nothing is repeated after a settle";
}

TEST(AnsiLineEncoder, FinishSendsASequenceCutShortAndForgetsTheTerminal) {
  AnsiLineEncoder encoder;
  std::string out;
  encoder.Encode("\x1b[0;31mA\x1b[1;", out);
  encoder.Finish(out);
  EXPECT_EQ(out, "\x1b[0;31mA\x1b[1;");
  out.clear();
  // Another program had the terminal: the same colour is set again.
  encoder.Encode("\x1b[0;31mB", out);
  EXPECT_EQ(out, "\x1b[0;31mB");
}

}  // namespace
}  // namespace platform
