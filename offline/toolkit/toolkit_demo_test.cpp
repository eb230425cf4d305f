// Runs toolkit_demo in a real terminal: a private tmux server at 80 x 25, keys and a mouse click
// sent in, the screen read back.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

namespace toolkit {
namespace {

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

bool TmuxInstalled() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/tmux").c_str(), X_OK) == 0) return true;
  }
  return false;
}

void SleepMs(int ms) { poll(nullptr, 0, ms); }

class Tmux {
 public:
  // A socket of its own for every server, so one shutting down never meets the next one.
  Tmux() : socket_("storevia-toolkit-" + std::to_string(getpid()) + "-" + std::to_string(++servers)) {
    unsetenv("TMUX");  // a test run from inside tmux still starts a server of its own
    dir_ = temporary_.path().empty() ? TempDir() : temporary_.path();
    config_ = dir_ + "/tmux.conf";
    platform::WriteTestFile(config_, "set -g remain-on-exit on\nset -g status off\n");
  }
  ~Tmux() {
    Run({"kill-server"});
    std::remove(config_.c_str());
    std::remove((dir_ + "/out").c_str());
  }

  int Run(std::vector<std::string> args, std::string* out = nullptr) {
    platform::RunRequest request;
    request.argv = {"tmux", "-L", socket_, "-f", config_};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    const std::string outPath = dir_ + "/out";
    const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    request.stdoutFd = fd;
    request.stderrFd = fd;
    const int status = processes_.Run(request);
    close(fd);
    if (out) *out = platform::ReadTestFile(outPath);
    return status;
  }

  int Start(int cols, int rows, const std::string& program) {
    return Run({"new-session", "-d", "-x", std::to_string(cols), "-y", std::to_string(rows), "-s", "demo", "-e",
                "LANG=C.UTF-8", "env", program});
  }
  std::string Screen() {
    std::string text;
    Run({"capture-pane", "-p", "-J", "-S", "-", "-t", "demo"}, &text);
    return text;
  }
  // The screen with its colours and attributes as escape sequences.
  std::string ScreenWithAttributes() {
    std::string text;
    Run({"capture-pane", "-p", "-e", "-t", "demo"}, &text);
    return text;
  }
  std::string Format(const std::string& format) {
    std::string text;
    Run({"display-message", "-p", "-t", "demo", format}, &text);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  // Waits for the screen to show every one of `texts`; a run takes about a second, the limit is
  // for a machine under heavy load.
  bool WaitFor(const std::vector<std::string>& texts) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      const std::string screen = Screen();
      bool all = true;
      for (const std::string& text : texts) all = all && screen.find(text) != std::string::npos;
      if (all) return true;
      SleepMs(20);
    }
    ADD_FAILURE() << "waited for \"" << texts.front() << "\"; the screen shows:\n" << Screen();
    return false;
  }
  // Waits for the program in the pane to end. (tmux 3.3 at times leaves the ended program
  // unreaped, with no exit status, so only the closed pane is waited for.)
  bool WaitForEnd() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (Format("#{pane_dead}") == "1") return true;
      SleepMs(20);
    }
    ADD_FAILURE() << "the program did not end; the screen shows:\n" << Screen();
    return false;
  }
  void Keys(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"send-keys", "-t", "demo"});
    Run(keys);
  }
  // The pointer moved, no button down, to a 1-based screen cell, and Enter typed right after it
  // (both in one write, so the program reads them together).
  void PointToThenEnter(int row, int col) {
    Run({"send-keys", "-t", "demo", "-H", "1b", "5b", "4d", Hex(67), Hex(32 + col), Hex(32 + row), "0d"});
  }
  // A left button press and release at a 1-based screen cell, as the terminal reports them.
  void Click(int row, int col) {
    Run({"send-keys", "-t", "demo", "-H", "1b", "5b", "4d", Hex(32), Hex(32 + col), Hex(32 + row), "1b", "5b", "4d",
         Hex(35), Hex(32 + col), Hex(32 + row)});
  }

 private:
  static inline int servers = 0;

  static std::string Hex(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
  }

  platform::RealProcesses processes_;
  platform::TemporaryDirectory temporary_{"toolkit-demo"};
  std::string socket_;
  std::string dir_;
  std::string config_;
};

TEST(ToolkitDemoTest, EveryWidgetInAnEightyByTwentyFiveTerminal) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  ASSERT_EQ(tmux.Start(80, 25, TOOLKIT_DEMO_PATH), 0);

  // Code page 437 frames arrive as Unicode box drawing.
  ASSERT_TRUE(tmux.WaitFor({"\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550[MAKEWIND]",
                            "with WAIT between.", "\u2502Style1\u2502", "\u2551Style3\u2551"}));
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor({"PRODUCTS", "\u2550 \u25B2 \u2550 \u25BC \u2550", " Product 10 "}));
  tmux.Keys({"End"});
  ASSERT_TRUE(tmux.WaitFor({" Product 40 "}));
  tmux.Keys({"Home"});
  ASSERT_TRUE(tmux.WaitFor({" Product 01 "}));
  tmux.PointToThenEnter(10, 40);  // the list has its items from row 8: the pointer comes to item 3
  ASSERT_TRUE(tmux.WaitFor({"POPLIST chose 3", "MAIN MENU", "  Order History"}));
  tmux.Click(13, 60);  // "  Store Maintenance": POPMENU at 8:55 has its items from row 11
  ASSERT_TRUE(tmux.WaitFor({"POPMENU chose 3", "GENERAL", "QUIT to Main Menu"}));
  tmux.Keys({"Right"});
  ASSERT_TRUE(tmux.WaitFor({"Updating To/From BBS"}));
  tmux.Keys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor({"BARMENU chose menu 2 item 2", "QUESTION", "before going on?"}));
  tmux.Keys({"n", "Enter"});
  ASSERT_TRUE(tmux.WaitFor({"QUERY answered 1", "W  A  R  N  I  N  G", " Cancel ", "Continue"}));
  // The title blinks.
  const std::string coloured = tmux.ScreenWithAttributes();
  const size_t title = coloured.find("W  A  R  N  I  N  G");
  ASSERT_NE(title, std::string::npos);
  const size_t lineStart = coloured.rfind('\n', title);
  EXPECT_NE(coloured.substr(lineStart, title - lineStart).find("\x1b[5m"), std::string::npos);
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor({"WARNING answered 0", "S  M  T  W  T  F  S"}));
  // Made smaller the terminal says so; back at 80 x 25 the screen comes back.
  tmux.Run({"resize-window", "-t", "demo", "-x", "70", "-y", "20"});
  ASSERT_TRUE(tmux.WaitFor({"needs a terminal of at least 80 columns and 25 rows", "70 columns and 20 rows"}));
  tmux.Run({"resize-window", "-t", "demo", "-x", "80", "-y", "25"});
  ASSERT_TRUE(tmux.WaitFor({"WARNING answered 0", "S  M  T  W  T  F  S", "KEYCAL: Left and Right"}));
  tmux.Keys({"Escape"});
  ASSERT_TRUE(tmux.WaitForEnd());
  EXPECT_NE(tmux.Screen().find("toolkit_demo: left with Escape"), std::string::npos);
}

TEST(ToolkitDemoTest, SaysPlainlyWhenTheTerminalIsTooSmall) {
  if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  ASSERT_EQ(tmux.Start(70, 20, TOOLKIT_DEMO_PATH), 0);
  ASSERT_TRUE(tmux.WaitForEnd());
  ASSERT_TRUE(tmux.WaitFor({"needs a terminal of at least 80 columns and 25 rows", "70 columns and 20 rows"}));
}

TEST(ToolkitDemoTest, CommandLine) {
  platform::RealProcesses processes;
  const std::string out = TempDir() + "/toolkit-demo-cli-" + std::to_string(getpid());
  auto run = [&](std::vector<std::string> argv, std::string* text) {
    platform::RunRequest request;
    request.argv = std::move(argv);
    request.argv.insert(request.argv.begin(), TOOLKIT_DEMO_PATH);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    request.stdinFd = in;
    request.stdoutFd = fd;
    request.stderrFd = fd;
    const int status = processes.Run(request);
    close(fd);
    close(in);
    *text = platform::ReadTestFile(out);
    return status;
  };
  std::string text;
  EXPECT_EQ(run({"--version"}, &text), 0);
  EXPECT_NE(text.find("toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({"--help"}, &text), 0);
  EXPECT_NE(text.find("usage: toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({"extra"}, &text), 2);
  EXPECT_NE(text.find("usage: toolkit_demo"), std::string::npos);
  EXPECT_EQ(run({}, &text), 1);
  EXPECT_NE(text.find("needs a terminal"), std::string::npos);
  std::remove(out.c_str());
}

}  // namespace
}  // namespace toolkit
