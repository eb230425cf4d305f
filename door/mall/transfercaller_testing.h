// The caller's side of a real door process for transfers with lrzsz: the door on a pty as its
// COM1 or on a telnet socket handed over in DOOR32.SYS, and a caller that reads the screens,
// types keys and runs rz or sz against the door as a terminal program would.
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

#include "door/mall/malltest.h"
#include "door/portico/ptycaller_testing.h"
#include "platform/processes.h"

extern char** environ;

namespace mall::testing {

using SteadyClock = std::chrono::steady_clock;

inline bool OnPath(const std::string& program) {
  platform::RunRequest request;
  request.argv = {"sh", "-c", "command -v \"$0\" >/dev/null", program};
  return platform::RealProcesses().Run(request) == 0;
}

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
};

// The door on a pty, as its COM1.
class PtyLine : public CallerLine {
 public:
  bool Start(const std::string& door, const std::string& mall) {
    return pty_.ok() && pty_.Start(door, mall, {"door.cfg"});
  }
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
  portico::PtyCaller pty_;
};

// The caller's telnet client: refuses every option, reads CR NUL as CR and IAC IAC as 255, and
// sends 255 doubled and CR as CR NUL, as a client that is not in binary mode does.
class TelnetClient : public platform::ProgramLine {
 public:
  explicit TelnetClient(int fd) : fd_(fd) {}
  ~TelnetClient() override { close(fd_); }
  int PollFd() const override { return fd_; }
  std::string Receive(size_t limit) override {
    std::string data;
    while (data.size() < limit) {
      pollfd entry{fd_, POLLIN, 0};
      if (poll(&entry, 1, 0) <= 0) break;
      char buffer[4096];
      const ssize_t got = read(fd_, buffer, std::min(sizeof buffer, limit - data.size()));
      if (got <= 0) {
        closed_ = true;
        break;
      }
      Decode(std::string_view(buffer, static_cast<size_t>(got)), data);
    }
    return data;
  }
  void Send(std::string_view bytes) override {
    std::string framed;
    for (char c : bytes) {
      framed.push_back(c);
      if (c == '\xff') framed.push_back(c);
      if (c == '\r') framed.push_back('\0');
    }
    size_t done = 0;
    while (done < framed.size()) {
      const ssize_t put = send(fd_, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
      if (put <= 0) return;
      done += static_cast<size_t>(put);
    }
  }
  bool Connected() override { return !closed_; }

 private:
  void Decode(std::string_view raw, std::string& data) {
    for (const char c : raw) {
      const auto byte = static_cast<uint8_t>(c);
      switch (state_) {
        case 0:
          if (byte == 255) state_ = 1;
          else if (byte == '\r') state_ = 4, data.push_back(c);
          else data.push_back(c);
          break;
        case 1:  // after IAC
          if (byte == 255) data.push_back(c), state_ = 0;
          else if (byte >= 251) state_ = 2;  // WILL WONT DO DONT: one option byte follows
          else if (byte == 250) state_ = 3;
          else state_ = 0;
          break;
        case 2: state_ = 0; break;  // the door's offers go unanswered: refused
        case 3: if (byte == 240) state_ = 0; break;
        case 4:  // after CR: NUL is framing, anything else is data
          state_ = 0;
          if (byte == 0) break;
          if (byte == 255) state_ = 1;
          else if (byte == '\r') state_ = 4, data.push_back(c);
          else data.push_back(c);
          break;
      }
    }
  }
  int fd_;
  int state_ = 0;
  bool closed_ = false;
};

// The door on a telnet connection handed over by the BBS in DOOR32.SYS.
class TelnetLine : public CallerLine {
 public:
  ~TelnetLine() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Start(const std::string& door, const MallDir& mall) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return false;
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    client_ = std::make_unique<TelnetClient>(client);
    constexpr int kHandle = 7;
    mall.Write("door.cfg", "DOOR32.SYS\r\nTest BBS\r\nSam\r\nSysop\r\n");
    mall.Write("DOOR32.SYS", "2\r\n" + std::to_string(kHandle) +
                                 "\r\n38400\r\nTest BBS\r\n42\r\nCarol Caller\r\nCarol\r\n30\r\n"
                                 "60\r\n1\r\n1\r\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, server, kHandle);
    posix_spawn_file_actions_addchdir_np(&actions, mall.path().c_str());
    std::vector<std::string> args{door, "door.cfg"};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    const int rc = posix_spawn(&pid_, door.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(server);
    return rc == 0;
  }
  bool WaitFor(const std::string& marker, int ms) override {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t at = received_.find(marker, searchFrom_);
      if (at != std::string::npos) {
        searchFrom_ = at + marker.size();
        return true;
      }
      if (SteadyClock::now() > deadline || !client_->Connected()) return false;
      pollfd entry{client_->PollFd(), POLLIN, 0};
      poll(&entry, 1, 50);
      received_ += client_->Receive(1 << 16);
    }
  }
  void Type(const std::string& keys) override { client_->Send(keys); }
  int RunOnLine(std::vector<std::string> argv, const std::string& directory) override {
    platform::RunRequest request;
    request.argv = std::move(argv);
    request.workingDirectory = directory;
    request.line = client_.get();
    request.stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int status = platform::RealProcesses().Run(request);
    close(request.stderrFd);
    return status;
  }
  int WaitForExit(int ms) override {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (SteadyClock::now() > deadline) return -1;
      usleep(5000);
    }
    return -1;
  }

 private:
  std::unique_ptr<TelnetClient> client_;
  pid_t pid_ = -1;
  std::string received_;
  size_t searchFrom_ = 0;
};

enum class Carrier { kPty, kTelnet };

// The door started in `mall` with its caller on a line of that kind; null when it did not start.
inline std::unique_ptr<CallerLine> StartDoorOn(Carrier carrier, const std::string& door,
                                               const MallDir& mall) {
  if (carrier == Carrier::kPty) {
    auto pty = std::make_unique<PtyLine>();
    if (!pty->Start(door, mall.path())) return nullptr;
    return pty;
  }
  auto telnet = std::make_unique<TelnetLine>();
  if (!telnet->Start(door, mall)) return nullptr;
  return telnet;
}

}  // namespace mall::testing
