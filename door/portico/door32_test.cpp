// A caller session started from a DOOR32.SYS naming a telnet socket: the test is the BBS (it
// accepts the connection and starts the door with the socket) and the caller's telnet client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/portico/dropfixtures.h"

extern char** environ;

namespace portico {
namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;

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
                                      deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !ReadSome(left)) return false;
    }
    return true;
  }
  // Reads until the door closes the connection.
  bool WaitForEnd(int seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ended_) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      ReadSome(left);
    }
    return true;
  }
  void Send(std::string_view bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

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

TEST(Door32SessionTest, TelnetCallerTalksToTheDoorOnTheInheritedSocket) {
  const char* door = std::getenv("PORTICO_DOOR32DOOR");
  ASSERT_NE(door, nullptr) << "PORTICO_DOOR32DOOR names the test door";
  testing::BbsDirectory bbs;

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int line = accept(listener, nullptr, nullptr);  // inherited by the door
  ASSERT_GE(line, 0);
  close(listener);
  TelnetClient caller(client);

  // The BBS writes a lower-case door32.sys; the configuration names it in DOS form.
  std::string handle = std::to_string(line);
  bbs.Write("bbs/temp1/door32.sys",
            testing::CrLfLines({"2", handle, "115200", "Mystic BBS 1.12", "7", "Alice Example",
                                "alice", "20", "45", "1", "2"}));
  bbs.Write("mall/shop.cfg", testing::CrLfLines({"C:\\BBS\\TEMP1\\DOOR32.SYS", "The Test BBS", "Jane", "Sysop"}));

  std::string config = bbs.root() + "/mall/shop.cfg";
  std::vector<char*> argv = {const_cast<char*>(door), config.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, door, nullptr, nullptr, argv.data(), environ), 0);
  close(line);

  EXPECT_TRUE(caller.WaitFor("Your word? ")) << caller.text();
  EXPECT_NE(caller.text().find("Hello Alice Example on node 2"), std::string::npos) << caller.text();
  // The door offered to echo and to suppress go-ahead, as a telnet server does.
  EXPECT_NE(std::find(caller.offers().begin(), caller.offers().end(), std::make_pair(kWill, uint8_t{1})),
            caller.offers().end());
  // A telnet client ends the line with CR NUL.
  caller.Send(std::string("mall\r\0", 6));
  EXPECT_TRUE(caller.WaitFor("You said mall")) << caller.text();
  EXPECT_TRUE(caller.WaitFor("Thank you for using")) << caller.text();
  EXPECT_TRUE(caller.WaitForEnd());
  RecordProperty("received", caller.text());

  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the door did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The drop file is read only: the door left it as the BBS wrote it.
  EXPECT_EQ(bbs.Read("bbs/temp1/door32.sys").substr(0, 2), "2\r");
  EXPECT_EQ(bbs.Names("bbs/temp1"), std::vector<std::string>{"door32.sys"});
}

}  // namespace
}  // namespace portico
