#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/portico_testing.h"
#include "door/portico/readinput.h"
#include "door/portico/session.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/processes.h"
#include "platform/settings.h"

namespace portico {
namespace {

using testing::TestDoor;

namespace key = platform::key;

// An 80-column row built from (column, text) pieces on blanks.
std::string Row80(std::vector<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [col, text] : pieces) row.replace(col - 1, text.size(), text);
  return row;
}

struct SysopDoor : TestDoor {
  SysopDoor() {
    auto& caller = session.caller;
    caller.errorCorrected = 1;
    caller.securityLevel = 110;
    caller.timesOn = 7;
    caller.uploads = 3;
    caller.downloads = 4;
    DrawStatusLine(session);
  }
  // The caller sits at a line input while the sysop's keys arrive; Enter from the caller
  // `endAt` seconds later ends it.
  void InputWithKeys(std::vector<int> keys, double endAt = 5) {
    const double now = clock.waitedMilliseconds() / 1000.0;
    clock.At(now + 1, [this, keys] {
      for (int code : keys) console.QueueKey(code);
    });
    clock.At(now + endAt, [this] { port.QueueInput("\r"); });
    ReadInput(session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  }
  void ExpectAttr(int row, int from, int to, uint8_t attr) {
    for (int col = from; col <= to; ++col)
      ASSERT_EQ(console.cells().At(row, col).attr, attr) << row << "," << col;
  }
};

const uint8_t kStatus = platform::MakeAttr(0, 7);

TEST(StatusLine, RowsCellByCell) {
  SysopDoor door;
  EXPECT_EQ(door.Row(24), Row80({{1, "1 (38400E) JOHN CALLER"},
                                 {27, "Quillsoft's Storevia .90"},
                                 {73, "0"},
                                 {75, "21:00"}}));
  EXPECT_EQ(door.Row(25), Row80({{1, "G"},
                                 {3, "(03-13-94)"},
                                 {15, "Sec(0)=110"},
                                 {27, "Times On= 7   Up:Dn=3:4"},
                                 {60, "HOME=Help"},
                                 {72, "60"},
                                 {75, "21:00"}}));
  door.ExpectAttr(24, 1, 2, platform::MakeAttr(14, 4));
  door.ExpectAttr(24, 3, 80, kStatus);
  door.ExpectAttr(25, 1, 80, kStatus);
  // Local mode hides the error-correction mark; a long name pushes the title right.
  door.session.state.localMode = true;
  door.session.caller.fullName = std::string(30, 'N');
  door.session.caller.timesOn = 12345;
  door.session.caller.nodeNumber = 12;
  DrawStatusLine(door.session);
  EXPECT_EQ(door.Row(24).substr(0, 12), "12(38400) NN");
  EXPECT_EQ(door.Row(24).substr(38, 6), "NN  Qu");
  EXPECT_EQ(door.Row(25).substr(26, 15), "Times On=12,345");
  // The cursor is back in the caller's rows.
  EXPECT_EQ(door.console.cursorRow(), door.session.state.cursorRow);
  EXPECT_TRUE(door.console.cursorVisible());
}

TEST(StatusLine, RedrawnEveryThirtySecondsWhileWaiting) {
  TestDoor door({1994, 3, 14, 21, 0, 45, 0});
  door.clock.At(14, [&] { EXPECT_EQ(door.Row(25).substr(74, 5), "21:00"); });
  door.clock.At(16, [&] {
    EXPECT_EQ(door.Row(25).substr(74, 5), "21:01");
    EXPECT_EQ(door.Row(25).substr(69, 4), "  59");
    EXPECT_EQ(door.Row(24).substr(69, 4), "   1");
  });
  door.clock.At(20, [&] { door.port.QueueInput("\r"); });
  ReadInput(door.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  EXPECT_EQ(door.session.state.timeLeft, 59);
}

TEST(SysopKeys, UpAndDownGiveAndTakeTimeLeftAndRightTheLevel) {
  SysopDoor door;
  door.InputWithKeys({key::kUp, key::kUp, key::kDown, key::kRight, key::kRight, key::kLeft,
                      key::kPageUp, key::kInsert});
  EXPECT_EQ(door.session.state.timeAdjust, -5);
  EXPECT_EQ(door.session.state.timeLeft, 65);
  EXPECT_EQ(door.session.caller.securityLevel, 111);
  EXPECT_EQ(door.Row(25).substr(69, 4), "  65");
  EXPECT_EQ(door.Row(25).substr(14, 10), "Sec(0)=111");
  // In arrow-key mode the arrows are words and PgUp/PgDn, Ins/Del do the work.
  door.session.state.arrowKeyMode = true;
  door.console.QueueKey(key::kPageDown);
  door.console.QueueKey(key::kDelete);
  door.console.QueueKey(key::kUp);
  ReadInput(door.session, {.maxLen = 1, .timeout = 180, .autoReturn = true, .row = 10, .col = 5});
  EXPECT_EQ(door.session.state.lastInput, "UP");
  EXPECT_EQ(door.session.state.timeAdjust, 0);
  EXPECT_EQ(door.session.caller.securityLevel, 110);
}

TEST(SysopKeys, AltXOnPcboardTypesAndOthers) {
  SysopDoor pcboard;
  pcboard.session.state.dropFileType = DropFileType::kPcboardSys;
  pcboard.InputWithKeys({key::kAltX});
  EXPECT_EQ(pcboard.session.caller.pcbSysopFlag, "X");
  EXPECT_EQ(pcboard.console.cells().At(24, 74),
            (platform::Cell{'X', platform::MakeAttr(0, 7, true)}));
  pcboard.InputWithKeys({key::kAltN});
  EXPECT_EQ(pcboard.session.caller.pcbSysopFlag, "N");
  pcboard.InputWithKeys({key::kAltN, key::kAltX, key::kAltX});
  EXPECT_EQ(pcboard.session.caller.pcbSysopFlag, " ");
  EXPECT_EQ(pcboard.console.cells().At(24, 74),
            (platform::Cell{' ', platform::MakeAttr(0, 7, true)}));

  SysopDoor other;
  other.session.state.dropFileType = DropFileType::kDoorSys;
  other.InputWithKeys({key::kAltX});
  EXPECT_EQ(other.session.caller.pcbSysopFlag, " ");
  EXPECT_EQ(other.console.cells().At(24, 74), (platform::Cell{' ', kStatus}));
}

TEST(SysopKeys, KeyLegendAndFlagToggles) {
  SysopDoor pcboard;
  pcboard.session.state.dropFileType = DropFileType::kUsersSys;
  pcboard.InputWithKeys({key::kHome});
  EXPECT_TRUE(pcboard.session.state.keyHelpShown);
  EXPECT_EQ(pcboard.Row(24),
            Row80({{1,
                    "1 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
                    "\x1a = Level+   \x1b = Level-"}}));
  const std::string legend =
      "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat";
  EXPECT_EQ(pcboard.Row(25), Row80({{1, legend}}));
  pcboard.InputWithKeys({key::kF3, key::kF7, key::kF7, key::kF4});
  EXPECT_EQ(pcboard.session.caller.printerOn, -1);
  EXPECT_EQ(pcboard.session.caller.pageBell, -1);
  EXPECT_EQ(pcboard.session.caller.callerAlarm, 0);
  EXPECT_EQ(
      pcboard.Row(25).substr(11, 1) + pcboard.Row(25).substr(23, 1) + pcboard.Row(25).substr(46, 1),
      "YYN");
  pcboard.ExpectAttr(24, 3, 80, kStatus);
  pcboard.ExpectAttr(24, 1, 2, platform::MakeAttr(14, 4));
  pcboard.InputWithKeys({key::kHome});
  EXPECT_FALSE(pcboard.session.state.keyHelpShown);
  EXPECT_EQ(pcboard.Row(25).substr(59, 9), "HOME=Help");

  SysopDoor other;
  other.InputWithKeys({key::kHome});
  EXPECT_EQ(other.Row(24),
            Row80({{1,
                    "1  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
                    "\x1b = Subtract Level "}}));
}

TEST(SysopKeys, F9TwiceLeavesOnlyTheStatusLines) {
  SysopDoor door;
  PutText(door.session, "Welcome to the mall", {.fg = 14, .row = 3, .col = 10});
  door.clock.At(1, [&] { door.console.QueueKey(key::kF9); });
  door.clock.At(2, [&] {
    EXPECT_FALSE(door.session.state.localDisplay);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(door.Row(row), std::string(80, ' ')) << row;
    PutText(door.session, "unseen", {.fg = 14, .row = 4, .col = 1});  // the caller still gets it
    EXPECT_EQ(door.Row(4), std::string(80, ' '));
    door.console.QueueKey(key::kF9);
  });
  door.clock.At(3, [&] { door.port.QueueInput("\r"); });
  door.port.TakeSent();
  ReadInput(door.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  EXPECT_NE(door.port.sent().find("unseen"), std::string::npos);
  EXPECT_TRUE(door.session.state.localDisplay);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(door.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(door.Row(25).substr(59, 9), "HOME=Help");
  door.ExpectAttr(24, 3, 80, kStatus);
}

TEST(SysopKeys, ChatOfSevenMinutesCreditsSevenMinutes) {
  SysopDoor chat;
  PutText(chat.session, "Main menu", {.fg = 14, .row = 2, .col = 3});
  chat.port.QueueInput("ab");  // the caller's half-typed answer survives the chat
  chat.clock.At(1, [&] { chat.console.QueueKey(key::kF10); });
  chat.clock.At(120, [&] { chat.port.QueueInput("hello sysop\r"); });
  chat.clock.At(300, [&] {
    for (char ch : std::string("hi there\r")) chat.console.QueueKey(ch);
  });
  chat.clock.At(421, [&] {
    EXPECT_TRUE(chat.session.state.chatActive);
    chat.console.QueueKey(key::kF10);  // ignored inside a chat
    chat.console.QueueKey(key::kEscape);
  });
  chat.clock.At(425, [&] {
    EXPECT_FALSE(chat.session.state.chatActive);
    chat.port.QueueInput("\r");  // the PressEnter after the chat
  });
  chat.clock.At(430, [&] { chat.port.QueueInput("c\r"); });
  ReadInput(chat.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  EXPECT_EQ(chat.session.state.lastInput, "abc");
  EXPECT_EQ(chat.session.state.timeAdjust, -7);
  DrawStatusLine(chat.session);
  EXPECT_EQ(chat.session.state.elapsedMinutes, 7);
  EXPECT_EQ(chat.session.state.timeLeft, 60);  // 53 without the chat
  const std::string sent = chat.port.sent();
  EXPECT_NE(sent.find("Sysop CHAT active at 21:00"), std::string::npos);
  EXPECT_NE(sent.find("Sysop CHAT ended at 21:07"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[1;32;40mh"), std::string::npos);  // the sysop's line in light green
  EXPECT_EQ(chat.Row(2).substr(2, 9), "Main menu");           // the screen came back
}

TEST(SysopKeys, ShellRunsTheSysopShellAndComesBack) {
  SysopDoor door;
  door.session.machine.settings.shell = "/bin/true";
  PutText(door.session, "Products", {.fg = 14, .row = 6, .col = 3});
  door.clock.At(10, [&] { door.port.QueueInput("\r"); });  // Enter after "I'm back"
  door.clock.At(11, [&] { door.port.QueueInput("x\r"); });
  door.processes.onRun = [&](const platform::RunRequest&) {
    door.clock.inner().AdvanceSeconds(600);  // ten minutes in the shell are no inactivity
    return 0;
  };
  door.InputWithKeys({key::kF5}, 12);
  ASSERT_EQ(door.processes.calls.size(), 1u);
  EXPECT_EQ(door.processes.calls[0].argv, std::vector<std::string>{"/bin/true"});
  EXPECT_EQ(door.session.state.lastInput, "x");
  const std::string sent = door.port.sent();
  EXPECT_NE(sent.find("Sysop has exited to DOS ..."), std::string::npos);
  EXPECT_NE(sent.find("I'm back. Thanks for waiting!"), std::string::npos);
  EXPECT_EQ(door.Row(6).substr(2, 8), "Products");
}

TEST(SysopKeys, NoShellWhenTheTerminalIsTheCallersLine) {
  struct StdioLine : platform::TestCommPort {
    int LineFd() const override { return 0; }
  };
  SysopDoor door;
  StdioLine line;
  line.Open({});
  door.session.UsePort(line);
  door.clock.At(3, [&] { line.QueueInput("\r"); });
  door.console.QueueKey(key::kF5);
  ReadInput(door.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  EXPECT_TRUE(door.processes.calls.empty());
  EXPECT_EQ(line.sent().find("Sysop has exited"), std::string::npos);
}

// A caller flooding the line (a megabyte of keys, never Enter) cannot keep the sysop waiting:
// every pass of the input reads the local keyboard as well as the line.
TEST(SysopKeys, AFloodingCallerCannotLockOutTheSysop) {
  SysopDoor door;
  door.port.QueueInput(std::string(1 << 20, 'a'));
  door.console.QueueKey(key::kF8);
  EXPECT_TRUE(door.Ends([&] {
    ReadInput(door.session, {.maxLen = 10, .echoFg = 10, .row = 5, .col = 1, .echo = true});
  }));
  EXPECT_NE(door.port.sent().find("Thank you for using"), std::string::npos);
  EXPECT_TRUE(door.port.DataWaiting());  // the key was taken with the flood still unread
}

TEST(SysopKeys, F8ReturnsTheCallerToTheBbs) {
  SysopDoor door;
  EXPECT_TRUE(door.Ends([&] { door.InputWithKeys({key::kF8}); }));
  EXPECT_NE(door.port.sent().find("Thank you for using"), std::string::npos);
  EXPECT_FALSE(door.port.isOpen());
}

}  // namespace
}  // namespace portico
