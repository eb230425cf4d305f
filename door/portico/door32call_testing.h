// For tests of a door started from a DOOR32.SYS naming a telnet socket: the test is the BBS (it
// accepts the connection on loopback and starts the door with the socket) and the caller's telnet
// client.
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

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/portico/dropfiles/dropfixtures.h"
#include "platform/processes_testing.h"

namespace portico::testing {

// The telnet bytes the client answers.
inline constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;

// The caller's end: answers the door's option offers as a telnet client does and collects the
// text it receives.
class TelnetClient {
 public:
  explicit TelnetClient(int fd) : fd_(fd) {}
  ~TelnetClient() { close(fd_); }

  // Reads until `text` has arrived or the connection ends or `seconds` pass.
  bool WaitFor(const std::string& text, int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text_.find(text) == std::string::npos) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
    return true;
  }
  // Reads until the door closes the connection.
  bool WaitForEnd(int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended_) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count());
      if (left <= 0) return false;
      ReadSome(left);
    }
    return true;
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  const std::string& text() const { return text_; }
  const std::vector<std::pair<uint8_t, uint8_t>>& offers() const { return offers_; }

 private:
  bool ReadSome(int milliseconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    uint8_t buffer[512];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) Take(buffer[i]);
    return true;
  }
  void Take(uint8_t byte) {
    if (pending_ == 0 && byte == kIac && !afterIac_) {
      afterIac_ = true;
      return;
    }
    if (afterIac_) {
      afterIac_ = false;
      if (byte == kIac) {
        text_.push_back(static_cast<char>(byte));
      } else if (byte >= kWill && byte <= kDont) {
        pending_ = byte;
      }
      return;
    }
    if (pending_ != 0) {
      offers_.emplace_back(pending_, byte);
      // Accept the door's echo and go-ahead suppression, refuse anything else.
      bool accept = pending_ == kWill && (byte == 1 || byte == 3);
      uint8_t answer = pending_ == kWill ? (accept ? kDo : kDont) : kWont;
      char reply[] = {static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(byte)};
      Send(std::string_view(reply, 3));
      pending_ = 0;
      return;
    }
    text_.push_back(static_cast<char>(byte));
  }

  int fd_;
  std::string text_;
  std::vector<std::pair<uint8_t, uint8_t>> offers_;
  bool afterIac_ = false;
  uint8_t pending_ = 0;
  bool ended_ = false;
};

// The BBS's side: a telnet connection on loopback, a DOOR32.SYS naming the accepted socket, the
// configuration naming the drop file in DOS form, and the door started in the mall directory
// with the socket inherited.
class Door32Call {
 public:
  Door32Call() {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    clientFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(clientFd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    lineFd_ = accept(listener, nullptr, nullptr);  // without close-on-exec: the door inherits it
    EXPECT_GE(lineFd_, 0);
    close(listener);
    caller_ = std::make_unique<TelnetClient>(clientFd_);
    // The BBS writes a lower-case door32.sys; the configuration names it in DOS form.
    bbs_.Write("bbs/temp1/door32.sys",
               CrLfLines({"2", std::to_string(lineFd_), "115200", "Mystic BBS 1.12", "7",
                          "Alice Example", "alice", "20", "45", "1", "2"}));
    bbs_.Write("mall/shop.cfg",
               CrLfLines({"C:\\BBS\\TEMP1\\DOOR32.SYS", "The Test BBS", "Jane", "Sysop"}));
  }
  ~Door32Call() {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (lineFd_ >= 0) close(lineFd_);
  }

  void Start(const std::string& door) {
    std::string mall = bbs_.root() + "/mall";
    std::vector<char*> argv = {const_cast<char*>(door.c_str()), const_cast<char*>("shop.cfg"),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, mall.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment = bbs_.ProgramEnvironment();
    std::vector<char*> envp = platform::testing::EnvironmentPointers(environment);
    ASSERT_EQ(posix_spawn(&pid_, door.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(lineFd_);  // the door has its own copy now
    lineFd_ = -1;
  }

  // The door's exit code once it has ended by itself within a few seconds; -1 otherwise.
  int ExitCode() {
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50000);
    }
    return -1;
  }

  TelnetClient& caller() { return *caller_; }
  BbsDirectory& bbs() { return bbs_; }

 private:
  BbsDirectory bbs_;
  int clientFd_ = -1;
  int lineFd_ = -1;
  pid_t pid_ = 0;
  std::unique_ptr<TelnetClient> caller_;
};

}  // namespace portico::testing
