// End to end: the test door as a real process, on the sysop's terminal (tmux) and for a caller
// on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "door/portico/display.h"
#include "door/portico/graphics.h"
#include "door/portico/portico.h"
#include "door/portico/ptycaller_testing.h"
#include "door/portico/session.h"
#include "platform/builtprogram_testing.h"
#include "platform/cellbuffer.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/commports.h"
#include "platform/files_testing.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/processes_testing.h"
#include "platform/tempdir_testing.h"
#include "platform/tmux_testing.h"

namespace portico {
namespace {

using platform::testing::ReadTestFile;
using platform::testing::WriteTestFile;
using testing::PtyCaller;
using testing::PtyCallerDoorSys;

const std::string kTestDoor = platform::testing::BuiltProgram("portico_testdoor");

// What the caller's terminal shows after `bytes`: a cell, or all the text row by row.
platform::CellBuffer ShownCells(std::string_view bytes) {
  platform::LocalConsole terminal;
  terminal.RestrictToCallerRows(false);
  terminal.Write(bytes);
  return terminal.cells();
}
platform::Cell Shown(std::string_view bytes, int row, int col) {
  return ShownCells(bytes).At(row, col);
}
std::string ShownText(std::string_view bytes) {
  const platform::CellBuffer cells = ShownCells(bytes);
  std::string text;
  for (int row = 1; row <= 25; ++row) text += cells.RowText(row) + "\n";
  return text;
}

TEST(EndToEnd, LocalSessionOnAnEightyByTwentyFiveTerminal) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TemporaryDirectory directory{"portico"};
  platform::testing::TmuxWindow tmux(directory.path(), "portico-e2e");
  const std::string exitFile = directory.path() + "/exit.txt";
  ASSERT_TRUE(tmux.Start("TERM=xterm-256color '" + kTestDoor + "' LOCAL; echo \\$? > '" + exitFile +
                         "'; sleep 10"));
  ASSERT_TRUE(tmux.WaitForScreen("What is your name?")) << tmux.Screen();
  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("\u2554\u2550\u2550"), std::string::npos) << screen;  // the double frame
  EXPECT_NE(screen.find("\u2561 Portico Test Door \u255e"), std::string::npos);
  EXPECT_NE(screen.find("\u2551                     Welcome, SysOp!"), std::string::npos);
  EXPECT_NE(screen.find("1 (LOCAL) SysOp"), std::string::npos);  // the status line
  EXPECT_NE(screen.find("HOME=Help"), std::string::npos);
  const std::string coloured = tmux.Screen(true);
  EXPECT_NE(coloured.find("44m"), std::string::npos) << coloured;  // blue inside the box
  EXPECT_NE(coloured.find("\x1b["), std::string::npos);

  tmux.Keys("Tester Enter");
  ASSERT_TRUE(tmux.WaitForScreen("Hello, Tester.")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForScreen("(Q)uit or (C)ontinue?"));
  tmux.Keys("q");
  for (int waited = 0; waited < 5000 && ReadTestFile(exitFile).empty(); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadTestFile(exitFile), "0\n");
}

TEST(EndToEnd, CallerOnAPtyAndHangUp) {
  platform::testing::TemporaryDirectory directory{"portico"};
  PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
  WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
  ASSERT_TRUE(caller.Start(kTestDoor, directory.path(), {"door.cfg"}));

  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.received();
  caller.Send("\x1b[12;40R");  // an ANSI terminal answers
  ASSERT_TRUE(caller.WaitFor("Welcome, ")) << caller.received();
  ASSERT_TRUE(caller.WaitFor("What is your ")) << caller.received();
  EXPECT_NE(caller.received().find("\xc9\xcd\xcd"), std::string::npos);  // code page 437 frame
  EXPECT_EQ(Shown(caller.received(), 2, 10), (platform::Cell{0xC9, platform::MakeAttr(11, 1)}));
  EXPECT_EQ(caller.received().find("HOME=Help"), std::string::npos);  // the status line is local
  caller.Send("Tester\r");
  ASSERT_TRUE(caller.WaitFor("Hello, ")) << caller.received();
  ASSERT_TRUE(caller.WaitFor("Tester")) << caller.received();
  ASSERT_TRUE(caller.WaitFor("Type a line"));
  // The echo, yellow on blue where the name is typed, and the greeting's name in light green.
  EXPECT_EQ(Shown(caller.received(), 11, 20), (platform::Cell{'T', platform::MakeAttr(14, 1)}));
  const platform::CellBuffer cells = ShownCells(caller.received());
  bool greeted = false;
  for (int row = 1; row <= 25 && !greeted; ++row) {
    const size_t at = cells.RowText(row).find("Hello, Tester");
    if (at == std::string::npos) continue;
    greeted = true;
    EXPECT_EQ(cells.At(row, static_cast<int>(at) + 8).attr, platform::MakeAttr(10, 0));
  }
  EXPECT_TRUE(greeted) << ShownText(caller.received());

  const auto hungUp = std::chrono::steady_clock::now();
  caller.HangUp();
  const int status = caller.WaitForExit(5000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - hungUp);
  RecordProperty("hangup_to_exit_ms", static_cast<int>(took.count()));
  EXPECT_EQ(status, 0);
  // The carrier-loss path: DOOR.SYS written back, no failure logged.
  const std::string written = ReadTestFile(directory.path() + "/DOOR.SYS");
  EXPECT_NE(written.find("PAT CALLER\r\n"), std::string::npos);
  EXPECT_NE(written, PtyCallerDoorSys());
  EXPECT_EQ(ReadTestFile(directory.path() + "/PORTICO.ERR"), "");
}

// A caller who stays connected but reads nothing: once the line has taken no byte for the
// keyboard limit (300 seconds), the session ends as on carrier loss and DOOR.SYS is written
// back. The door sleeps on the line and the clock meanwhile; a caller who reads again in time
// starts the limit afresh. The line is a socket, which takes bytes at once when it has room
// (a pty moves them on in the kernel's own time).
TEST(EndToEnd, ACallerWhoNeverReadsIsLetGoAfterTheKeyboardLimit) {
  struct Case {
    const char* name;
    bool telnet;     // a telnet socket; else the caller on standard input and output
    double readsAt;  // seconds of waiting when the caller reads once; 0: never
    double endsAt;
  } cases[] = {{"never reads, on standard output", false, 0, 300},
               {"never reads, on a telnet socket", true, 0, 300},
               {"reads once after 200 s", false, 200, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TemporaryDirectory directory{"portico"};
    WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
    WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
    int line[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    std::unique_ptr<platform::CommPort> port;
    if (c.telnet) {
      port = std::make_unique<platform::TelnetCommPort>(line[0]);
    } else {
      port = std::make_unique<platform::StdioCommPort>(line[0], line[0]);
    }
    platform::testing::ScriptedClock clock({1994, 3, 14, 21, 0, 0, 0});
    platform::LocalConsole console;
    platform::TestProcesses processes;
    Session session({.clock = clock,
                     .port = *port,
                     .console = console,
                     .processes = processes,
                     .arguments = {"door.cfg"},
                     .workingDirectory = directory.path()});
    if (c.readsAt > 0) {
      clock.At(c.readsAt, [&] {
        char buffer[4096];
        while (recv(line[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
      });
    }
    bool ended = false;
    try {
      StartSession(session);
      for (int row = 0; row < 1000000; ++row)
        PutText(session, std::string(70, 'x'), {.fg = 7, .lineFeed = true});
    } catch (const SessionEnded&) {
      ended = true;
    }
    close(line[1]);
    close(line[0]);
    ASSERT_TRUE(ended);
    const double waited = clock.waitedMilliseconds() / 1000.0;
    RecordProperty(std::string("ended_after_s_") + (c.telnet ? "telnet" : "stdio") +
                       (c.readsAt > 0 ? "_reading_once" : "_never"),
                   static_cast<int>(waited));
    EXPECT_GE(waited, c.endsAt);
    EXPECT_LT(waited, c.endsAt + 2);
    EXPECT_EQ(session.lastWords, "Carrier lost ... Loading The Mall BBS");
    // Written back: the 31 lines read come back as 32.
    const std::string written = ReadTestFile(directory.path() + "/DOOR.SYS");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 32);
    EXPECT_EQ(ReadTestFile(directory.path() + "/PORTICO.ERR"), "");
  }
}

TEST(EndToEnd, CallerOnStandardInputAndOutputHangsUp) {
  platform::testing::TemporaryDirectory directory{"portico"};
  PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
  WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
  ASSERT_TRUE(caller.Start(kTestDoor, directory.path(), {"door.cfg"}, true));
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.received();
  caller.Send("\x1b[1;1R");
  ASSERT_TRUE(caller.WaitFor("What is your ")) << caller.received();
  caller.HangUp();  // the terminal's hang-up signal must not end the door before its write-back
  EXPECT_EQ(caller.WaitForExit(5000), 0);
  EXPECT_NE(ReadTestFile(directory.path() + "/DOOR.SYS"), PtyCallerDoorSys());
  EXPECT_EQ(ReadTestFile(directory.path() + "/PORTICO.ERR"), "");
}

// SIGTERM (the BBS ending the door, or a socat in front of it) and SIGINT (a door run by hand)
// end the session as carrier loss does, while the caller is still on the line: the drop file is
// written back, nothing goes to the error log, and the door exits with status 0.
TEST(EndToEnd, TerminateAndInterruptEndTheSessionWithItsWriteBack) {
  for (const int signal : {SIGTERM, SIGINT}) {
    for (const bool onStdio : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + (onStdio ? " on stdio" : " on a serial line"));
      platform::testing::TemporaryDirectory directory{"portico"};
      PtyCaller caller;
      ASSERT_TRUE(caller.ok());
      WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
      WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
      ASSERT_TRUE(caller.Start(kTestDoor, directory.path(), {"door.cfg"}, onStdio));
      ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.received();
      caller.Send("\x1b[1;1R");
      ASSERT_TRUE(caller.WaitFor(std::string(kCharsetProbe))) << caller.received();
      caller.Send("\x1b[1;3R");  // a code page 437 terminal
      ASSERT_TRUE(caller.WaitFor("What is your ")) << caller.received();
      ASSERT_EQ(kill(caller.pid(), signal), 0);
      EXPECT_EQ(caller.WaitForExit(5000), 0);
      EXPECT_NE(ReadTestFile(directory.path() + "/DOOR.SYS"), PtyCallerDoorSys());
      EXPECT_EQ(ReadTestFile(directory.path() + "/PORTICO.ERR"), "");
    }
  }
}

// A BBS that runs its doors on standard input and output behind socat: when the caller's side
// closes, socat ends the door with SIGTERM. The door ends as on carrier loss, with its write-back.
TEST(EndToEnd, BehindSocatACallerWhoLeavesGetsTheDropFileWrittenBack) {
  if (!platform::testing::OnPath("socat")) GTEST_SKIP() << "socat is not installed";
  platform::testing::TemporaryDirectory directory{"portico"};
  WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
  WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
  int line[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, line[1], 0);
  posix_spawn_file_actions_adddup2(&actions, line[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
  std::vector<std::string> args = {"socat", "STDIO",
                                   "EXEC:" + kTestDoor + " door.cfg,pty,setsid,ctty,raw,echo=0"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment =
      platform::testing::EnvironmentWith({"STOREVIA_COMM=stdio"});
  std::vector<char*> envp = platform::testing::EnvironmentPointers(environment);
  pid_t socat = -1;
  ASSERT_EQ(posix_spawnp(&socat, "socat", &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(line[1]);

  std::string received;
  auto waitFor = [&](const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.find(marker) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd entry{line[0], POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(line[0], buffer, sizeof buffer);
      if (got <= 0) return false;
      received.append(buffer, static_cast<size_t>(got));
    }
    return true;
  };
  EXPECT_TRUE(waitFor("\x1b[6n")) << received;
  ASSERT_EQ(write(line[0], "\x1b[1;1R", 6), 6);
  EXPECT_TRUE(waitFor(std::string(kCharsetProbe))) << received;
  ASSERT_EQ(write(line[0], "\x1b[1;3R", 6), 6);
  EXPECT_TRUE(waitFor("What is your ")) << received;
  // The door is socat's child.
  const pid_t door = std::atoi(ReadTestFile("/proc/" + std::to_string(socat) + "/task/" +
                                            std::to_string(socat) + "/children")
                                   .c_str());
  ASSERT_GT(door, 0);
  close(line[0]);  // the caller's side closes

  // socat ends, and so does the door (a zombie until socat or init reaps it).
  auto running = [](pid_t pid) {
    const std::string stat = ReadTestFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t state = stat.rfind(") ");
    return state != std::string::npos && stat[state + 2] != 'Z';
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((running(socat) || running(door)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const pid_t pid : {door, socat}) {
    if (running(pid)) {
      ADD_FAILURE() << "process " << pid << " did not end";
      kill(pid, SIGKILL);
    }
  }
  int status = 0;
  waitpid(socat, &status, 0);
  // The door wrote its drop file back before it ended.
  EXPECT_NE(ReadTestFile(directory.path() + "/DOOR.SYS"), PtyCallerDoorSys());
  EXPECT_EQ(ReadTestFile(directory.path() + "/PORTICO.ERR"), "");
}

TEST(EndToEnd, HelpVersionAndUsage) {
  EXPECT_NE(
      platform::testing::ShellOutput("'" + kTestDoor + "' --help").find("usage: portico_testdoor"),
      std::string::npos);
  EXPECT_EQ(platform::testing::ShellOutput("'" + kTestDoor + "' --version"),
            "portico_testdoor .90\n");
  EXPECT_NE(std::system(("'" + kTestDoor + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace portico
