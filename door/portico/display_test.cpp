#include "door/portico/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "door/portico/bannerfont.h"
#include "door/portico/boxit.h"
#include "door/portico/clreol.h"
#include "door/portico/portico_testing.h"
#include "door/portico/scrsave.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/commport.h"
#include "platform/localconsole.h"

namespace portico {
namespace {

using testing::TestDoor;

const std::string E = "\x1b";

struct PutTextCase {
  const char* name;
  bool ansiOn;
  bool colorOn;
  std::string text;
  int fg;
  std::string sent;
};

class PutTextBytes : public ::testing::TestWithParam<PutTextCase> {};

TEST_P(PutTextBytes, SendsExactly) {
  const PutTextCase& c = GetParam();
  TestDoor door;
  door.session.state.ansiOn = c.ansiOn;
  door.session.state.colorOn = c.colorOn;
  PutText(door.session, c.text, {.fg = c.fg, .row = 12, .col = 37, .markup = true});
  EXPECT_EQ(door.port.TakeSent(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Markup, PutTextBytes,
    ::testing::Values(
        PutTextCase{"ColourOn", true, true, "^I^}nstructions}", 14,
                    E + "[12;37f" + E + "[1;33;40m" + E + "[0m" + E + "[1;31;40mI" + E + "[0m" + E +
                        "[1;33;40m" + E + "[0m" + E + "[1;37;40mnstructions" + E + "[0m" + E +
                        "[1;33;40m" + E + "[0m"},
        PutTextCase{"ColourOff", true, false, "^I^}nstructions}", 14,
                    E + "[12;37fInstructions" + E + "[0m"},
        PutTextCase{"NoAnsi", false, true, "^I^}nstructions}", 14, "Instructions"},
        PutTextCase{"LoneMarkerStaysVisible", false, true, "Price ^ 10", 7, "Price ^ 10"},
        PutTextCase{"NestedPairReturnsToCallColour", true, true, "^ab{cd{ef^", 7,
                    E + "[12;37f" + E + "[0;37;40m" + E + "[0m" + E + "[1;31;40mab" + E + "[0m" +
                        E + "[1;33;40mcd" + E + "[0m" + E + "[0;37;40mef" + E + "[0m" + E +
                        "[0;37;40m" + E + "[0m"},
        PutTextCase{"DarkPrefix", true, true, "*^red^", 7,
                    E + "[12;37f" + E + "[0;37;40m" + E + "[0m" + E + "[0;31;40mred" + E + "[0m" +
                        E + "[0;37;40m" + E + "[0m"},
        PutTextCase{"BlinkOfBrightMarker", true, true, "(%}ENTER})", 12,
                    E + "[12;37f" + E + "[1;31;40m(" + E + "[0m" + E + "[1;37;40m" + E +
                        "[5;37;40mENTER" + E + "[0m" + E + "[1;31;40m)" + E + "[0m"},
        PutTextCase{"DarkAndBlinkInEitherOrder", true, true, "*%~a~%*~b~", 7,
                    E + "[12;37f" + E + "[0;37;40m" + E + "[0m" + E + "[5;34;40ma" + E + "[0m" + E +
                        "[0;37;40m" + E + "[0m" + E + "[5;34;40mb" + E + "[0m" + E + "[0;37;40m" +
                        E + "[0m"}),
    [](const auto& named) { return named.param.name; });

TEST(PutText, CursorEndsAfterTheVisibleText) {
  TestDoor door;
  PutText(door.session, "^I^}nstructions}", {.fg = 14, .row = 12, .col = 37, .markup = true});
  EXPECT_EQ(door.session.state.cursorRow, 12);
  EXPECT_EQ(door.session.state.cursorCol, 49);
  EXPECT_EQ(door.Row(12).substr(36, 12), "Instructions");
  EXPECT_EQ(door.console.cells().At(12, 37).attr, platform::MakeAttr(12, 0));
  EXPECT_EQ(door.console.cells().At(12, 38).attr, platform::MakeAttr(15, 0));
}

TEST(PutText, CentresOnTheLine) {
  struct Case {
    std::string text;
    int col;
  };
  for (const Case& c :
       {Case{"Thank you", 35}, Case{std::string(79, 'x'), 1}, Case{std::string(78, 'x'), 1},
        Case{std::string(76, 'x'), 2}, Case{"^Thank^ you", 35}}) {
    TestDoor door;
    PutText(door.session, c.text, {.row = 5, .centre = true, .markup = true});
    EXPECT_EQ(door.port.TakeSent().substr(0, 8).find("[5;" + std::to_string(c.col) + "f"), 1u)
        << c.text;
  }
}

TEST(PutText, CaseModesBellAndClamping) {
  TestDoor door;
  door.session.state.ansiOn = false;
  PutText(door.session, "Hello", {.beep = true, .row = 40, .col = 99, .caseMode = 1});
  EXPECT_EQ(door.port.TakeSent(), "HELLO\a");
  EXPECT_EQ(door.session.state.cursorRow, 23);
  EXPECT_EQ(door.session.state.cursorCol, 80);
  PutText(door.session, "Hello", {.row = 1, .col = 1, .caseMode = -1});
  EXPECT_EQ(door.port.TakeSent(), "hello");
  // Without markup the markers are text.
  PutText(door.session, "^a^", {.row = 1, .col = 1});
  EXPECT_EQ(door.port.TakeSent(), "^a^");
  // suppressMarkup holds for one call only.
  door.session.state.suppressMarkup = true;
  PutText(door.session, "^a^", {.row = 1, .col = 1, .markup = true});
  PutText(door.session, "^a^", {.row = 1, .col = 1, .markup = true});
  EXPECT_EQ(door.port.TakeSent(), "^a^a");
}

TEST(PutText, LocalModeSendsNothing) {
  TestDoor door;
  door.session.state.localMode = true;
  PutText(door.session, "local only", {.beep = true, .row = 2, .col = 1, .lineFeed = true});
  EXPECT_EQ(door.port.sent(), "");
  EXPECT_EQ(door.Row(2).substr(0, 10), "local only");
}

TEST(PutText, CallerSideOnlyLeavesTheLocalScreen) {
  TestDoor door;
  const platform::CellBuffer before = door.console.cells();
  PutText(door.session, "secret", {.row = 5, .col = 10, .side = Side::kCallerOnly});
  EXPECT_EQ(door.port.TakeSent(), E + "[5;10f" + E + "[1;37;40msecret" + E + "[0m");
  EXPECT_TRUE(door.console.cells() == before);
  EXPECT_EQ(door.session.state.cursorCol, 16);
  PutText(door.session, "seen", {.row = 6, .col = 1});
  EXPECT_EQ(door.Row(6).substr(0, 4), "seen");
}

TEST(AnsiColour, PrefixesAndBlink) {
  TestDoor door;
  EXPECT_EQ(AnsiColour(door.session, 14, 0), E + "[1;33;40m");
  EXPECT_EQ(AnsiColour(door.session, 3, 4), E + "[0;36;41m");
  EXPECT_EQ(AnsiColour(door.session, 99, 99), E + "[1;37;40m");
  EXPECT_EQ(AnsiColour(door.session, 4, 1, true), E + "[5;31;44m");
  EXPECT_EQ(AnsiColour(door.session, 14, 0, true), E + "[1;33;40m" + E + "[5;33;40m");
  door.session.state.colorOn = false;
  EXPECT_EQ(AnsiColour(door.session, 4, 1), E + "[1;37;40m");
}

TEST(NewLines, BottomRowSendsOneMoreLineEnd) {
  TestDoor door;
  door.session.state.cursorRow = 22;
  door.session.state.cursorCol = 30;
  NewLines(door.session, 2);
  EXPECT_EQ(door.port.TakeSent(), "\r\n\r\n\r\n");
  EXPECT_EQ(door.session.state.cursorRow, 23);
  EXPECT_EQ(door.session.state.cursorCol, 1);
  door.session.state.lastInput = "\r";
  NewLines(door.session, 1);
  EXPECT_EQ(door.port.TakeSent(), "\r\n");
  NewLines(door.session, 0);
  EXPECT_EQ(door.port.TakeSent(), "");
}

TEST(ClearScreen, AnsiAndPlainCallers) {
  TestDoor door;
  PutText(door.session, "old text", {.row = 5, .col = 5});
  door.port.TakeSent();
  ClearScreen(door.session, 9);  // reduced to blue
  // The clear is followed by a cursor home: xterm-family terminals do not home on ESC[2J.
  EXPECT_EQ(door.port.TakeSent(), E + "[1;37;44m" + E + "[2J" + E + "[H");
  EXPECT_EQ(door.Row(5), std::string(80, ' '));
  EXPECT_EQ(door.session.state.cursorRow, 1);
  EXPECT_EQ(door.Row(25).substr(59, 9), "HOME=Help");  // the status line is back
  door.session.state.ansiOn = false;
  ClearScreen(door.session, 40);
  EXPECT_EQ(door.port.TakeSent(), "\f");
}

TEST(DrawBox, TopRowWithTitleOddAndEvenAndDropped) {
  struct Case {
    std::string title;
    std::string top;  // columns 35 to 70
  };
  const std::string h(1, '\xcd');
  auto rep = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const Case cases[] = {
      {"Main Menu", "\xc9" + rep(h, 10) + "\xb5 Main Menu \xc6" + rep(h, 11) + "\xbb"},
      {"Menu", "\xc9" + rep(h, 13) + "\xb5 Menu \xc6" + rep(h, 13) + "\xbb"},
      {std::string(31, 'T'), "\xc9" + rep(h, 34) + "\xbb"},
      {"", "\xc9" + rep(h, 34) + "\xbb"},
  };
  for (const Case& c : cases) {
    TestDoor door;
    DrawBox(door.session, {.top = 9, .left = 35, .bottom = 19, .right = 70},
            {.frame = BoxFrame::kDouble,
             .frameFg = 3,
             .fillFg = 8,
             .fillChar = 176,
             .title = c.title,
             .titleFg = 12,
             .titleBg = 4});
    EXPECT_EQ(door.Row(9).substr(34, 36), c.top) << c.title;
    EXPECT_EQ(door.console.cells().At(9, 35).attr, platform::MakeAttr(3, 0));
    if (c.title == "Main Menu") {
      EXPECT_EQ(door.console.cells().At(9, 47).attr, platform::MakeAttr(12, 4));
    }
    for (int row = 10; row <= 18; ++row) {
      ASSERT_EQ(door.Row(row).substr(34, 36), "\xba" + std::string(34, '\xb0') + "\xba");
      ASSERT_EQ(door.console.cells().At(row, 40).attr, platform::MakeAttr(8, 0));
    }
    EXPECT_EQ(door.Row(19).substr(34, 36), "\xc8" + rep(h, 34) + "\xbc");
    EXPECT_EQ(door.Row(10).substr(70, 2), "  ");  // no shadow
  }
}

TEST(DrawBox, StylesAndShadowDarkensWhatIsBehind) {
  TestDoor door;
  for (int row = 1; row <= 12; ++row)
    PutText(door.session, std::string(80, 'o'),
            {.fg = row % 2 ? 14 : 2, .bg = 1, .row = row, .col = 1});
  DrawBox(door.session, {.top = 2, .left = 10, .bottom = 6, .right = 20},
          {.frame = BoxFrame::kSingle, .shadowBg = 0});
  EXPECT_EQ(door.Row(2).substr(9, 11), "\xda" + std::string(9, '\xc4') + "\xbf");
  EXPECT_EQ(door.Row(6).substr(9, 11), "\xc0" + std::string(9, '\xc4') + "\xd9");
  EXPECT_EQ(door.Row(4).substr(10, 9), std::string(9, 'o'));  // no fill keeps what was there
  // Rows 3 to 6, columns 21 and 22, and row 7 from column 12 to 22.
  const auto& cells = door.console.cells();
  EXPECT_EQ(cells.At(2, 21).attr, platform::MakeAttr(2, 1));
  EXPECT_EQ(cells.At(3, 21), (platform::Cell{'o', platform::MakeAttr(6, 0)}));  // yellow -> brown
  EXPECT_EQ(cells.At(4, 22),
            (platform::Cell{'o', platform::MakeAttr(8, 0)}));  // green -> dark grey
  EXPECT_EQ(cells.At(7, 11).attr, platform::MakeAttr(14, 1));
  EXPECT_EQ(cells.At(7, 12), (platform::Cell{'o', platform::MakeAttr(6, 0)}));
  EXPECT_EQ(cells.At(7, 22), (platform::Cell{'o', platform::MakeAttr(6, 0)}));
  EXPECT_EQ(cells.At(7, 23).attr, platform::MakeAttr(14, 1));

  TestDoor other;
  DrawBox(other.session, {.top = 1, .left = 1, .bottom = 3, .right = 5},
          {.frame = BoxFrame::kDoubleSides, .frameFg = 7});
  EXPECT_EQ(other.Row(1).substr(0, 5), "\xd6\xc4\xc4\xc4\xb7");
  EXPECT_EQ(other.Row(2).substr(0, 1), "\xba");
  DrawBox(other.session, {.top = 5, .left = 1, .bottom = 7, .right = 5},
          {.frame = BoxFrame::kDoubleTopAndBottom, .frameFg = 7});
  EXPECT_EQ(other.Row(7).substr(0, 5), "\xd4\xcd\xcd\xcd\xbe");
  DrawBox(other.session, {.top = 9, .left = 1, .bottom = 11, .right = 5},
          {.frame = BoxFrame::kBlank, .frameFg = 7});
  EXPECT_EQ(other.Row(9).substr(0, 5), "     ");
}

TEST(ClearToEol, BlanksTheRestOfTheRowOnBothSides) {
  TestDoor door;
  PutText(door.session, std::string(80, 'x'), {.row = 23, .col = 1});
  door.port.TakeSent();
  ClearToEol(door.session, 23, 10, 1);
  EXPECT_EQ(door.Row(23), std::string(9, 'x') + std::string(71, ' '));
  EXPECT_EQ(door.Row(22), std::string(80, ' '));  // the local window did not scroll
  EXPECT_EQ(door.port.TakeSent(),
            E + "[23;10f" + E + "[0;30;40m" + E + "[0m" + E + "[1;37;44m" + E + "[0K");
  EXPECT_EQ(door.session.state.cursorCol, 10);
  ClearToEol(door.session, 24, 1, 0);
  EXPECT_EQ(door.port.TakeSent(), "");
}

TEST(ScreenCopy, RestoreRedrawsRowsOneToTwentyThree) {
  TestDoor door;
  PutText(door.session, "red ^light^",
          {.fg = 4, .bg = 7, .blink = true, .row = 3, .col = 5, .markup = true});
  PutText(door.session, "bottom", {.fg = 14, .row = 23, .col = 75});
  ScreenBuffer saved;
  SaveScreen(door.session, saved);
  ClearScreen(door.session, 0);
  door.port.TakeSent();
  RestoreScreen(door.session, saved);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(door.console.cells().At(row, col), saved.At(row, col)) << row << "," << col;
    }
  }
  const std::string sent = door.port.TakeSent();
  EXPECT_NE(sent.find(E + "[5;31;47mred "), std::string::npos);
  EXPECT_NE(sent.find("bottom"), std::string::npos);
}

TEST(ErrorBanner, DrawsGlyphsOfTheFill) {
  TestDoor door;
  ErrorBanner(door.session, "ERROR!", "#", 8, 20, 207);
  for (int index = 0; index < 6; ++index) {
    const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>("ERROR!"[index]));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const platform::Cell cell = door.console.cells().At(8 + y, 20 + index * 8 + x);
        if (glyph[y] & (0x80 >> x)) {
          ASSERT_EQ(cell, (platform::Cell{'#', 207}));
        } else {
          ASSERT_EQ(cell.ch, ' ');
        }
      }
    }
  }
  ErrorBanner(door.session, "I", "", 1, 1, 7);
  EXPECT_EQ(door.console.cells().At(1, 2).ch, 219);
  EXPECT_EQ(door.port.sent(), "");  // the caller never sees it
}

TEST(ErrorBanner, EveryPrintableGlyphIsDrawnAndDistinct) {
  std::set<std::string> seen;
  for (int ch = 33; ch <= 126; ++ch) {
    const uint8_t* glyph = BannerGlyph(static_cast<unsigned char>(ch));
    const std::string rows(reinterpret_cast<const char*>(glyph), 8);
    EXPECT_NE(rows, std::string(8, '\0')) << static_cast<char>(ch);
    EXPECT_TRUE(seen.insert(rows).second) << static_cast<char>(ch);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BannerGlyph(' ')), 8), std::string(8, '\0'));
}

}  // namespace
}  // namespace portico
