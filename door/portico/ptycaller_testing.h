// A caller on the far end of a pseudo-terminal, for the end-to-end tests and timings of a real
// door process: the door opens the pty's slave as its serial port (STOREVIA_COM1), the test
// reads and writes the master, and closing the master is the caller hanging up.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes_testing.h"

extern char** environ;

namespace portico::testing {

// A DOOR.SYS for a caller on COM1 at 38400 with an hour left.
inline std::string PtyCallerDoorSys() {
  std::string text;
  for (const char* line :
       {"COM1:",    "38400",      "8",           "1",        "38400",    "Y",      "N",   "Y",
        "Y",        "PAT CALLER", "SPRINGFIELD", "555-1234", "555-9876", "SECRET", "50",  "12",
        "03-10-94", "3600",       "60",          "GR",       "23",       "N",      "1",   "1",
        "12-31-99", "42",         "Z",           "3",        "4",        "0",      "9999"})
    text += std::string(line) + "\r\n";
  return text;
}

class PtyCaller {
 public:
  PtyCaller() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      const char* name = ptsname(master_);
      if (name) slave_ = name;
    }
  }
  ~PtyCaller() {
    HangUp();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slave() const { return slave_; }
  // The caller's end, for a transfer program the test runs as the caller (rz, sz).
  int master() const { return master_; }

  // Starts the door in `directory` with `arguments`, headless, its COM1 on the pty; or, with
  // `onStdio`, with the pty as its standard input, output and controlling terminal (the way a
  // Linux BBS runs a native door). `settings` ("NAME=value") go into its environment.
  bool Start(const std::string& door, const std::string& directory,
             const std::vector<std::string>& arguments, bool onStdio = false,
             std::vector<std::string> settings = {}) {
    settings.push_back("STOREVIA_COM1=" + slave_);
    settings.push_back(onStdio ? "STOREVIA_COMM=stdio" : "STOREVIA_COMM=serial");
    std::vector<std::string> env = platform::testing::EnvironmentWith(settings);
    std::vector<char*> envp = platform::testing::EnvironmentPointers(env);
    std::vector<std::string> args = {door};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (onStdio) {
      // A session of its own, where opening the slave makes it the controlling terminal.
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
      posix_spawn_file_actions_addopen(&actions, 0, slave_.c_str(), O_RDWR, 0);
      posix_spawn_file_actions_adddup2(&actions, 0, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    started_ = std::chrono::steady_clock::now();
    const int rc =
        posix_spawn(&pid_, door.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // Reads what the door sends until `what` has arrived (true) or `ms` have passed (false).
  bool WaitFor(const std::string& what, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (received_.find(what, searchFrom_) != std::string::npos) {
        searchFrom_ = received_.find(what, searchFrom_) + what.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      ReadSome(static_cast<int>(left.count()));
    }
  }
  // Waits up to `ms` for any bytes; appends them. Returns how many came.
  size_t ReadSome(int ms) {
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, ms) <= 0) return 0;
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      usleep(10000);  // the slave is not open yet (or no more): look again shortly
      return 0;
    }
    if (firstByteAt_ == std::chrono::steady_clock::time_point{})
      firstByteAt_ = std::chrono::steady_clock::now();
    received_.append(buffer, static_cast<size_t>(got));
    return static_cast<size_t>(got);
  }
  void Send(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Waits up to `ms` for the door to end; its exit status, or -1 when it is still running.
  int WaitForExit(int ms, rusage* usage = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (pid_ > 0) {
      int status = 0;
      const pid_t done =
          usage ? wait4(pid_, &status, WNOHANG, usage) : waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      usleep(2000);
    }
    return -1;
  }
  // Kills the door at once (SIGKILL, by its PID) and reaps it: a node that dies mid-step.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& received() const { return received_; }
  // The door's process id while it runs (the wrapper's when one started it), -1 otherwise.
  pid_t pid() const { return pid_; }
  std::chrono::steady_clock::time_point started() const { return started_; }
  std::chrono::steady_clock::time_point firstByteAt() const { return firstByteAt_; }

 private:
  int master_ = -1;
  std::string slave_;
  pid_t pid_ = -1;
  std::string received_;
  size_t searchFrom_ = 0;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point firstByteAt_{};
};

// Reads until `marker` has come, then until the line has been quiet for a moment (the door is
// then waiting for a key).
inline bool WaitForPrompt(PtyCaller& caller, const std::string& marker) {
  if (!caller.WaitFor(marker, 8000)) return false;
  while (caller.ReadSome(150) > 0) {
  }
  return true;
}

// One step of a scripted call: at `marker` the caller types `keys`.
struct Exchange {
  std::string marker;
  std::string keys;
  // Typed as soon as the marker has come, while the door may still be sending (a caller typing
  // ahead); otherwise once the door waits.
  bool atOnce = false;
};

// Plays `trip` step by step; the first marker that never came, nothing when all did.
inline std::optional<std::string> PlayTrip(PtyCaller& caller, const std::vector<Exchange>& trip) {
  for (const Exchange& step : trip) {
    const bool seen =
        step.atOnce ? caller.WaitFor(step.marker, 8000) : WaitForPrompt(caller, step.marker);
    if (!seen) return step.marker;
    caller.Send(step.keys);
  }
  return std::nullopt;
}

}  // namespace portico::testing
