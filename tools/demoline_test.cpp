// What the caller's terminal shows of the door's screens is the same whether it gets the door's
// bytes as the framework writes them or as the line carries them (platform::AnsiLineEncoder):
// trips through the demo mall's screens and the door's menus, rendered by the door's own ANSI
// interpreter at every wait and by tmux at the end of each trip, compared cell for cell.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "door/mall/mall_testing.h"
#include "platform/ansiline.h"
#include "platform/callercharset.h"
#include "platform/cellbuffer.h"
#include "platform/files_testing.h"
#include "platform/localconsole.h"
#include "platform/status.h"
#include "platform/tmux_testing.h"
#include "tools/demomall.h"

namespace tools {
namespace {

using namespace mall::testing;

// The demo mall with a caller's drop files.
void WriteDemo(const MallDir& mall) {
  ASSERT_TRUE(WriteDemoMall(mall.path(), STOREVIA_DEMO_DIR, TestDay(), "").ok());
  mall.WriteDropFiles();
}

// The door's output of one trip, in the pieces it wrote between two waits.
std::vector<std::string> PiecesBetweenWaits(const DoorRun& run) {
  std::vector<std::string> pieces;
  for (const Snapshot& snapshot : run.snapshots) pieces.push_back(snapshot.sent);
  pieces.push_back(run.SentFrom(run.snapshots.size()));
  return pieces;
}

// A terminal of the caller's: 80 x 25, as the caller's terminal has rows below the door's 23.
struct Terminal {
  Terminal() { console.RestrictToCallerRows(false); }
  platform::LocalConsole console;
};

void ExpectSameCells(const platform::CellBuffer& want, const platform::CellBuffer& got,
                     const std::string& where) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell a = want.At(row, col);
      const platform::Cell b = got.At(row, col);
      ASSERT_TRUE(a.ch == b.ch && a.attr == b.attr)
          << where << ": cell " << row << "," << col << " shows " << int{b.ch} << "/" << int{b.attr}
          << " instead of " << int{a.ch} << "/" << int{a.attr};
    }
}

struct Trip {
  const char* name;
  std::vector<Step> steps;
};

std::vector<Trip> Trips() {
  const std::string address = "Carol Caller\r1 Main St\rSpringfield\r555\rY";
  return {
      {"opening, help and mall map",
       {Enter(), Keys("I"), Enter(), Keys("D"), Enter(), Enter(), Enter(), Keys("Q")}},
      {"store browser, store front, products, order and checkout",
       {Enter(),   Keys("B"),   Enter(),       Enter(),       Keys("3"), Enter(),
        Keys("1"), Keys("1\r"), Keys("O"),     Keys("1\r"),   Enter(),   Keys("6"),
        Enter(),   Keys("7"),   Keys(address), Keys(address), Keys("1"), Keys("Y"),
        Keys("Y"), Keys("9\r"), Keys("Y"),     Keys("1"),     Keys("Q")}},
      {"store manager menu",
       {Enter(), Keys("S"), Keys("BOOKNOOK\r"), Keys("READ\r"), Keys("1"), Enter(), Keys("Q"),
        Keys("Q")}},
  };
}

TEST(LineOutput, TheDoorsScreensShowTheSameCellsOnTheLineAtEveryWait) {
  for (const Trip& trip : Trips()) {
    SCOPED_TRACE(trip.name);
    MallDir mall;
    WriteDemo(mall);
    const DoorRun run(mall, trip.steps);
    const std::vector<std::string> pieces = PiecesBetweenWaits(run);
    Terminal door;
    Terminal line;
    platform::AnsiLineEncoder encoder;
    size_t doorBytes = 0;
    size_t lineBytes = 0;
    for (size_t wait = 0; wait < pieces.size(); ++wait) {
      std::string encoded;
      encoder.Encode(pieces[wait], encoded);
      encoder.Settle(encoded);
      door.console.Write(pieces[wait]);
      line.console.Write(encoded);
      doorBytes += pieces[wait].size();
      lineBytes += encoded.size();
      const std::string where = "wait " + std::to_string(wait);
      ExpectSameCells(door.console.cells(), line.console.cells(), where);
      EXPECT_EQ(line.console.cursorRow(), door.console.cursorRow()) << where;
      EXPECT_EQ(line.console.cursorCol(), door.console.cursorCol()) << where;
    }
    EXPECT_LT(lineBytes, doorBytes);
  }
}

// tmux as an ANSI-BBS terminal: a reset gives light grey on black, as on the PC screen the door's
// callers have (tmux's own colours for a reset are the terminal's defaults).
std::string AsAnsiBbs(std::string_view bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size(); ++at) {
    out.push_back(bytes[at]);
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size() || bytes[at + 1] != '[') continue;
    size_t end = at + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::string params(bytes.substr(at + 2, end - at - 2));
    std::string rewritten;
    size_t from = 0;
    for (;;) {
      const size_t semicolon = params.find(';', from);
      const std::string part = params.substr(from, semicolon - from);
      if (!rewritten.empty()) rewritten += ";";
      rewritten += (part.empty() || part == "0") ? "0;37;40" : part;
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    out += "[" + rewritten + "m";
    at = end;
  }
  return out;
}

// The same trips through tmux: the door's bytes and the line's, each shown in a window of its
// own (code page 437 as Unicode, the tty raw as the caller's line), compared with their colours.
TEST(LineOutput, TmuxShowsTheSameScreenForTheDoorsBytesAndTheLines) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const Trip& trip : Trips()) {
    SCOPED_TRACE(trip.name);
    MallDir mall;
    WriteDemo(mall);
    const DoorRun run(mall, trip.steps);
    std::string doorBytes;
    std::string lineBytes;
    platform::AnsiLineEncoder encoder;
    for (const std::string& piece : PiecesBetweenWaits(run)) {
      doorBytes += piece;
      encoder.Encode(piece, lineBytes);
      encoder.Settle(lineBytes);
    }
    std::vector<std::string> screens;
    for (const std::string* bytes : {&doorBytes, &lineBytes}) {
      std::string shown;
      platform::AppendCp437AsUtf8(shown, AsAnsiBbs(*bytes));
      const std::string file = mall.File("shown.bin");
      platform::testing::WriteTestFile(file, shown + "\x1b[24;1HEND");
      platform::testing::TmuxWindow window(mall.path(), "line");
      ASSERT_TRUE(window.Start("stty raw -echo; cat shown.bin; sleep 60"));
      ASSERT_TRUE(window.WaitForScreen("END")) << window.Screen();
      screens.push_back(window.Screen(true));
    }
    EXPECT_EQ(screens[1], screens[0]);
  }
}

}  // namespace
}  // namespace tools
