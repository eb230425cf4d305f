// The caller's side of a real door process for transfers with lrzsz: the door on a pty as its
// COM1, on a pty as its standard input and output (a BBS that runs native doors so), or on a
// telnet socket handed over in DOOR32.SYS with the caller in a real telnet client, and a caller
// that reads the screens, types keys and runs rz or sz against the door as a terminal program
// would.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "platform/processes.h"

namespace mall::testing {

using SteadyClock = std::chrono::steady_clock;

using platform::testing::OnPath;

// Bytes a line and ZMODEM treat specially, many times over: IAC, XON, XOFF, ZDLE, CR, LF, NUL.
inline std::string HostileBytes(size_t size) {
  const std::string special("\xff\x11\x13\x18\r\n\0\x91\x93\xff\xff\r\0", 13);
  std::string bytes;
  for (size_t i = 0; bytes.size() < size; ++i) {
    bytes += special;
    bytes.push_back(static_cast<char>(i % 256));
  }
  bytes.resize(size);
  return bytes;
}

// The caller's side of the line, whatever carries it.
class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Reads what the door sends until `marker` has come (false after `ms`).
  virtual bool WaitFor(const std::string& marker, int ms = 10000) = 0;
  virtual void Type(const std::string& keys) = 0;
  // Runs a transfer program in `directory` as the caller's terminal program would; its status.
  virtual int RunOnLine(std::vector<std::string> argv, const std::string& directory) = 0;
  // Waits for the door to end; its exit status, -1 when it had to be killed.
  virtual int WaitForExit(int ms) = 0;
  // Everything the door sent that the caller read (what a transfer program read is not in it).
  virtual const std::string& received() const = 0;
};

// The door on a pty, as its COM1 or (`onStdio`) as its standard input and output.
class PtyLine : public CallerLine {
 public:
  bool Start(const std::string& door, const std::string& mall,
             const std::vector<std::string>& settings, bool onStdio) {
    return pty_.ok() && pty_.Start(door, mall, {"door.cfg"}, onStdio, settings);
  }
  const std::string& received() const override { return pty_.received(); }
  bool WaitFor(const std::string& marker, int ms) override { return pty_.WaitFor(marker, ms); }
  void Type(const std::string& keys) override { pty_.Send(keys); }
  int RunOnLine(std::vector<std::string> argv, const std::string& directory) override {
    platform::RunRequest request;
    request.argv = std::move(argv);
    request.workingDirectory = directory;
    request.stdinFd = pty_.master();
    request.stdoutFd = pty_.master();
    request.stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = platform::RealProcesses().Run(request);
    close(request.stderrFd);
    return status;
  }
  int WaitForExit(int ms) override { return pty_.WaitForExit(ms); }

 private:
  portico::testing::PtyCaller pty_;
};

// The door on a telnet connection handed over by the BBS in DOOR32.SYS, and the caller in the
// telnet client (inetutils `telnet -8 -E`) on a pty: the test reads and types on the pty's
// master and runs the transfer programs there, as a terminal program on top of telnet would.
class TelnetLine : public CallerLine {
 public:
  ~TelnetLine() override {
    for (pid_t* pid : {&doorPid_, &telnetPid_}) {
      if (*pid > 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, nullptr, 0);
      }
    }
    if (master_ >= 0) close(master_);
  }
  static bool Available() { return OnPath("telnet"); }

  bool Start(const std::string& door, const MallDir& mall,
             const std::vector<std::string>& settings) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close(listener);
      return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const std::string slave = ptsname(master_);
    const std::string port = std::to_string(ntohs(address.sin_port));
    if (!Spawn({"telnet", "-8", "-E", "127.0.0.1", port}, slave, -1, "", telnetPid_)) return false;

    pollfd waiting{listener, POLLIN, 0};
    const int server =
        poll(&waiting, 1, 5000) == 1 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(listener);
    if (server < 0) return false;
    constexpr int kHandle = 7;
    mall.Write("door.cfg", "DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    mall.Write("DOOR32.SYS", "2\r\n" + std::to_string(kHandle) +
                                 "\r\n38400\r\nTest BBS\r\n42\r\nCarol Caller\r\nCarol\r\n30\r\n"
                                 "60\r\n1\r\n1\r\n");
    const bool started =
        Spawn({door, "door.cfg"}, "/dev/null", server, mall.path(), doorPid_, settings);
    close(server);
    return started;
  }
  bool WaitFor(const std::string& marker, int ms) override {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t at = received_.find(marker, searchFrom_);
      if (at != std::string::npos) {
        searchFrom_ = at + marker.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
      if (left.count() <= 0) return false;
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      received_.append(buffer, static_cast<size_t>(got));
    }
  }
  void Type(const std::string& keys) override { (void)!write(master_, keys.data(), keys.size()); }
  const std::string& received() const override { return received_; }
  int RunOnLine(std::vector<std::string> argv, const std::string& directory) override {
    platform::RunRequest request;
    request.argv = std::move(argv);
    request.workingDirectory = directory;
    request.stdinFd = master_;
    request.stdoutFd = master_;
    request.stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = platform::RealProcesses().Run(request);
    close(request.stderrFd);
    return status;
  }
  int WaitForExit(int ms) override {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (doorPid_ > 0) {
      int status = 0;
      if (waitpid(doorPid_, &status, WNOHANG) == doorPid_) {
        doorPid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (SteadyClock::now() > deadline) return -1;
      usleep(5000);
    }
    return -1;
  }

 private:
  // Starts `args` with standard input, output and error on `terminal` (a path), in a session of
  // its own; `inherited`, when not -1, becomes the door's descriptor 7; `settings` ("NAME=value")
  // go into its environment.
  static bool Spawn(const std::vector<std::string>& args, const std::string& terminal,
                    int inherited, const std::string& directory, pid_t& pid,
                    const std::vector<std::string>& settings = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    if (inherited >= 0) posix_spawn_file_actions_adddup2(&actions, inherited, 7);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = platform::testing::EnvironmentWith(settings);
    std::vector<char*> envp = platform::testing::EnvironmentPointers(environment);
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) pid = -1;
    return rc == 0;
  }

  int master_ = -1;
  pid_t telnetPid_ = -1;
  pid_t doorPid_ = -1;
  std::string received_;
  size_t searchFrom_ = 0;
};

enum class Carrier { kPty, kStdio, kTelnet };

// The door started in `mall` with its caller on a line of that kind and `settings` ("NAME=value")
// in its environment; null when it did not start.
inline std::unique_ptr<CallerLine> StartDoorOn(Carrier carrier, const std::string& door,
                                               const MallDir& mall,
                                               const std::vector<std::string>& settings = {}) {
  if (carrier != Carrier::kTelnet) {
    auto pty = std::make_unique<PtyLine>();
    if (!pty->Start(door, mall.path(), settings, carrier == Carrier::kStdio)) return nullptr;
    return pty;
  }
  auto telnet = std::make_unique<TelnetLine>();
  if (!telnet->Start(door, mall, settings)) return nullptr;
  return telnet;
}

}  // namespace mall::testing
