// End to end: the test door as a real process, on the sysop's terminal (tmux) and for a caller
// on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "door/portico/portico_testing.h"
#include "door/portico/ptycaller_testing.h"

namespace portico {
namespace {

const std::string kTestDoor = PORTICO_TESTDOOR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a command, returning its standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

class Tmux {
 public:
  explicit Tmux(std::string directory)
      : socket_("portico-e2e-" + std::to_string(getpid())), directory_(std::move(directory)) {}
  ~Tmux() { (void)std::system((Base() + " kill-server 2>/dev/null").c_str()); }
  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }
  bool Start(const std::string& command) {
    return std::system((Base() + " -f /dev/null new-session -d -x 80 -y 25 -c '" + directory_ + "' \"" +
                        command + "\"")
                           .c_str()) == 0;
  }
  std::string Screen(bool colours = false) {
    return Output(Base() + " capture-pane -p" + (colours ? " -e" : "") + " 2>/dev/null");
  }
  bool WaitForScreen(const std::string& what, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Screen().find(what) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Keys(const std::string& keys) { (void)std::system((Base() + " send-keys " + keys).c_str()); }

 private:
  // The server's socket lives in the test's own directory.
  std::string Base() const { return "TMUX_TMPDIR='" + directory_ + "' tmux -L " + socket_; }
  std::string socket_;
  std::string directory_;
};

TEST(EndToEnd, LocalSessionOnAnEightyByTwentyFiveTerminal) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  Tmux tmux(directory.path);
  const std::string exitFile = directory.path + "/exit.txt";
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
  for (int waited = 0; waited < 5000 && ReadFile(exitFile).empty(); waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(exitFile), "0\n");
}

TEST(EndToEnd, CallerOnAPtyAndHangUp) {
  TempDirectory directory;
  PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  WriteTextFile(directory.path + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(directory.path + "/DOOR.SYS", PtyCallerDoorSys());
  ASSERT_TRUE(caller.Start(kTestDoor, directory.path, {"door.cfg"}));

  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.received();
  caller.Send("\x1b[12;40R");  // an ANSI terminal answers
  ASSERT_TRUE(caller.WaitFor("Welcome, ")) << caller.received();
  ASSERT_TRUE(caller.WaitFor("What is your ")) << caller.received();
  EXPECT_NE(caller.received().find("\xc9\xcd\xcd"), std::string::npos);  // code page 437 frame
  EXPECT_NE(caller.received().find("\x1b[2;10f\x1b[1;36;44m\xc9"), std::string::npos);
  EXPECT_EQ(caller.received().find("HOME=Help"), std::string::npos);  // the status line is local
  caller.Send("Tester\r");
  ASSERT_TRUE(caller.WaitFor("\x1b[11;20f\x1b[1;33;44mT\x1b[0m")) << caller.received();  // the echo
  ASSERT_TRUE(caller.WaitFor("Hello, \x1b[0m\x1b[1;32;40mTester")) << caller.received();
  ASSERT_TRUE(caller.WaitFor("Type a line"));

  const auto hungUp = std::chrono::steady_clock::now();
  caller.HangUp();
  const int status = caller.WaitForExit(5000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - hungUp);
  RecordProperty("hangup_to_exit_ms", static_cast<int>(took.count()));
  EXPECT_EQ(status, 0);
  // The carrier-loss path: DOOR.SYS written back, no failure logged.
  const std::string written = ReadFile(directory.path + "/DOOR.SYS");
  EXPECT_NE(written.find("PAT CALLER\r\n"), std::string::npos);
  EXPECT_NE(written, PtyCallerDoorSys());
  EXPECT_EQ(ReadFile(directory.path + "/PORTICO.ERR"), "");
}

TEST(EndToEnd, CallerOnStandardInputAndOutputHangsUp) {
  TempDirectory directory;
  PtyCaller caller;
  ASSERT_TRUE(caller.ok());
  WriteTextFile(directory.path + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
  WriteTextFile(directory.path + "/DOOR.SYS", PtyCallerDoorSys());
  ASSERT_TRUE(caller.Start(kTestDoor, directory.path, {"door.cfg"}, true));
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.received();
  caller.Send("\x1b[1;1R");
  ASSERT_TRUE(caller.WaitFor("What is your ")) << caller.received();
  caller.HangUp();  // the terminal's hang-up signal must not end the door before its write-back
  EXPECT_EQ(caller.WaitForExit(5000), 0);
  EXPECT_NE(ReadFile(directory.path + "/DOOR.SYS"), PtyCallerDoorSys());
  EXPECT_EQ(ReadFile(directory.path + "/PORTICO.ERR"), "");
}

TEST(EndToEnd, HelpVersionAndUsage) {
  EXPECT_NE(Output("'" + kTestDoor + "' --help").find("usage: portico_testdoor"), std::string::npos);
  EXPECT_EQ(Output("'" + kTestDoor + "' --version"), "portico_testdoor .90\n");
  EXPECT_NE(std::system(("'" + kTestDoor + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace portico
