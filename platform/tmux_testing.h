// For tests of a built program on a real terminal: a tmux server of the test's own with one
// window, keys and mouse reports typed into it and its screen read back.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files_testing.h"

namespace platform::testing {

// Runs a command line the test wrote itself through the shell, returning its standard output.
inline std::string ShellOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
  }
  return text;
}

// The server's socket and its configuration file ("tmux.conf", holding `configuration`) live in
// `directory`, where the window starts too; the socket's name is `name`, the process id and a
// count, so a server shutting down never meets the next one. The server is killed when the
// object goes, and with it what the window still runs.
class TmuxWindow {
 public:
  TmuxWindow(std::string directory, const std::string& name, const std::string& configuration = "")
      : socket_(name + "-" + std::to_string(getpid()) + "-" + std::to_string(++servers_)),
        directory_(std::move(directory)) {
    WriteTestFile(directory_ + "/tmux.conf", configuration);
  }
  ~TmuxWindow() {
    const std::vector<pid_t> panes = PaneProcesses();
    Command("kill-server 2>/dev/null");
    EndProcessGroups(panes);
  }
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Runs the shell command line `command` in the window of `cols` by `rows`.
  bool Start(const std::string& command, int rows = 25, int cols = 80) {
    return Command("-f tmux.conf new-session -d -x " + std::to_string(cols) + " -y " +
                   std::to_string(rows) + " -c '" + directory_ + "' \"" + command + "\"") == 0;
  }
  // The window's text; with `colours`, with its colours as escape sequences.
  std::string Screen(bool colours = false) {
    return ShellOutput(Base() + " capture-pane -p" + (colours ? " -e" : "") + " 2>/dev/null");
  }
  // Everything the window showed, the lines scrolled away included, wrapped lines joined.
  std::string History() { return ShellOutput(Base() + " capture-pane -p -J -S - 2>/dev/null"); }
  // Keys as tmux send-keys names them ("Enter", "q", "Tester Enter", "-l 'a line'").
  void Keys(const std::string& keys) { Command("send-keys " + keys); }
  // A left button press and release on a 1-based cell, as the terminal tmux offers (its own
  // TERM, whose mouse reports are these) sends them.
  void Click(int row, int col) {
    Keys("-H 1b 5b 4d " + Hex(32) + " " + Hex(32 + col) + " " + Hex(32 + row) + " 1b 5b 4d " +
         Hex(35) + " " + Hex(32 + col) + " " + Hex(32 + row));
  }
  // The pointer moved to a 1-based cell, no button down, and Enter right after it, in one write
  // so the program reads them together.
  void PointToThenEnter(int row, int col) {
    Keys("-H 1b 5b 4d " + Hex(67) + " " + Hex(32 + col) + " " + Hex(32 + row) + " 0d");
  }
  // A tmux format of the window ("#{pane_pid}"), without its line end.
  std::string Format(const std::string& format) {
    std::string text = ShellOutput(Base() + " display-message -p '" + format + "' 2>/dev/null");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Resize(int cols, int rows) {
    Command("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }

  // Polls the window every 50 ms until it shows `text`, for at most `ms`.
  bool WaitForScreen(const std::string& text, int ms = 5000) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Polls the window until every one of `texts` shows and the screen has settled (two captures
  // 100 ms apart are the same: the program waits for a key), for at most `ms`.
  bool WaitForSettledScreen(std::initializer_list<std::string> texts, int ms = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string before;
    for (;;) {
      const std::string screen = Screen();
      bool all = true;
      for (const std::string& text : texts) all = all && screen.find(text) != std::string::npos;
      if (all && screen == before) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      before = all ? screen : "";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Waits for the program in the window to end, for at most `ms` (with "remain-on-exit on" in
  // the configuration the window stays to be read). tmux 3.3 at times leaves an ended program
  // unreaped, with no exit status, so only the closed pane is waited for.
  bool WaitForEnd(int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Format("#{pane_dead}") == "1") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  // A server of the test's own even when the test runs inside tmux.
  std::string Base() const {
    return "cd '" + directory_ + "' && env -u TMUX TMUX_TMPDIR='" + directory_ + "' tmux -L " +
           socket_;
  }
  int Command(const std::string& arguments) {
    return std::system((Base() + " " + arguments).c_str());
  }
  // The process of each pane: the leader of a process group of its own.
  std::vector<pid_t> PaneProcesses() {
    std::istringstream lines(ShellOutput(Base() + " list-panes -a -F '#{pane_pid}' 2>/dev/null"));
    std::vector<pid_t> pids;
    for (long pid = 0; lines >> pid;) {
      if (pid > 1) pids.push_back(static_cast<pid_t>(pid));
    }
    return pids;
  }
  // The server hangs up on its panes; a program that takes that as no reason to end (a door in
  // local mode waits out its keyboard limit) is asked to end, and after 2 s made to.
  static void EndProcessGroups(const std::vector<pid_t>& groups) {
    auto running = [](pid_t group) { return ::kill(-group, 0) == 0 || errno == EPERM; };
    for (pid_t group : groups) {
      if (running(group)) ::kill(-group, SIGTERM);
    }
    for (int waited = 0; waited < 2000; waited += 20) {
      bool any = false;
      for (pid_t group : groups) any = any || running(group);
      if (!any) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (pid_t group : groups) ::kill(-group, SIGKILL);
  }
  static std::string Hex(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
  }

  static inline int servers_ = 0;
  std::string socket_;
  std::string directory_;
};

}  // namespace platform::testing
