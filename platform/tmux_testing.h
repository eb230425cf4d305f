// For tests of a built program on a real terminal: a tmux server of the test's own with one
// 80 x 25 window, keys typed into it and its screen read back.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/files_testing.h"

namespace platform {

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
// `directory`, where the window starts too; the socket's name is `name` and the process id. The
// server is killed when the object goes.
class TmuxWindow {
 public:
  TmuxWindow(std::string directory, const std::string& name, const std::string& configuration = "")
      : socket_(name + "-" + std::to_string(getpid())), directory_(std::move(directory)) {
    WriteTestFile(directory_ + "/tmux.conf", configuration);
  }
  ~TmuxWindow() { (void)std::system((Base() + " kill-server 2>/dev/null").c_str()); }
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Runs the shell command line `command` in the window, 80 columns by `rows`.
  bool Start(const std::string& command, int rows = 25) {
    return std::system((Base() + " -f tmux.conf new-session -d -x 80 -y " + std::to_string(rows) +
                        " -c '" + directory_ +
                        "' \"" + command + "\"")
                           .c_str()) == 0;
  }
  // The window's text; with `colours`, with its colours as escape sequences.
  std::string Screen(bool colours = false) {
    return ShellOutput(Base() + " capture-pane -p" + (colours ? " -e" : "") + " 2>/dev/null");
  }
  // Keys as tmux send-keys names them ("Enter", "q", "Tester Enter").
  void Keys(const std::string& keys) { (void)std::system((Base() + " send-keys " + keys).c_str()); }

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

 private:
  std::string Base() const {
    return "cd '" + directory_ + "' && TMUX_TMPDIR='" + directory_ + "' tmux -L " + socket_;
  }
  std::string socket_;
  std::string directory_;
};

}  // namespace platform
