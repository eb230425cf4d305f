// Real transfers with lrzsz through the built shopdoor and the demo's "zdown.bat" and "zup.bat":
// the caller on the far end of a pseudo-terminal (a serial line with XON/XOFF) and on a telnet
// socket, running rz and sz against the door. Files full of 255, 0x11, 0x13 and ZMODEM's own
// escape byte must arrive byte for byte; an upload replaces the product file, an aborted one
// leaves it.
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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/mall/checkouttest.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/orderform.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

extern char** environ;

namespace mall::testing {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

bool OnPath(const std::string& program) {
  platform::RunRequest request;
  request.argv = {"sh", "-c", "command -v \"$0\" >/dev/null", program};
  return platform::RealProcesses().Run(request) == 0;
}

// Bytes a line and ZMODEM treat specially, many times over: IAC, XON, XOFF, ZDLE, CR, LF, NUL.
std::string HostileBytes(size_t size) {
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

class TransferProcessTest : public ::testing::TestWithParam<Carrier> {
 protected:
  void SetUp() override {
    const char* buildDir = std::getenv("STOREVIA_BUILD_DIR");
    if (buildDir == nullptr) GTEST_SKIP() << "STOREVIA_BUILD_DIR not set";
    if (!OnPath("sz") || !OnPath("rz")) GTEST_SKIP() << "lrzsz is not installed";
    door_ = std::string(buildDir) + "/door/mall/shopdoor";
    ASSERT_EQ(access(door_.c_str(), X_OK), 0) << door_;
    CheckoutMall(mall);
    for (const char* script : {"zdown.bat", "zup.bat"})
      fs::copy_file(std::string(STOREVIA_DEMO_DIR) + "/" + script, mall.File(script));
    fs::create_directory(callerDir());
  }
  std::string callerDir() const { return temporary_.path(); }

  // Starts the door on the parameter's line and answers its graphics question.
  CallerLine& Start() {
    if (GetParam() == Carrier::kPty) {
      auto pty = std::make_unique<PtyLine>();
      EXPECT_TRUE(pty->Start(door_, mall.path()));
      line_ = std::move(pty);
    } else {
      auto telnet = std::make_unique<TelnetLine>();
      EXPECT_TRUE(telnet->Start(door_, mall));
      line_ = std::move(telnet);
    }
    Expect("\x1b[6n", "\x1b[12;1R");
    Expect("to Continue ", "\r");
    return *line_;
  }
  // Waits for `marker`, then types `keys`.
  void Expect(const std::string& marker, const std::string& keys) {
    ASSERT_TRUE(line_->WaitFor(marker)) << "never saw " << marker;
    line_->Type(keys);
  }
  // After a transfer the caller's program may still have been reading the line when the door
  // went on, and may have taken some of the door's next screen as it ended, as a terminal
  // program does: wait for `marker` a little, then type `keys` anyway.
  void AfterTransfer(const std::string& marker, const std::string& keys) {
    line_->WaitFor(marker, 3000);
    usleep(300 * 1000);
    line_->Type(keys);
  }
  void Quit() {
    Expect("uit Back to BBS", "Q");
    EXPECT_TRUE(line_->WaitFor("Thank you for using "));
    EXPECT_EQ(line_->WaitForExit(10000), 0);
    EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
  }

  MallDir mall;
  platform::TemporaryDirectory temporary_{"caller"};
  std::string door_;
  std::unique_ptr<CallerLine> line_;
};

TEST_P(TransferProcessTest, TheOfflineManagerArchiveArrivesByteForByte) {
  const std::string archive = HostileBytes(300 * 1024);
  mall.Write("ownerkit.zip", archive);
  Start();
  Expect("uit Back to BBS", "O");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(line_->RunOnLine({"timeout", "60", "rz", "--restricted"}, callerDir()), 0);
  ASSERT_TRUE(fs::exists(callerDir() + "/ownerkit.zip"));
  EXPECT_TRUE(platform::ReadTestFile(callerDir() + "/ownerkit.zip") == archive);
  AfterTransfer("uit Back to BBS", "Q");
  EXPECT_TRUE(line_->WaitFor("Thank you for using "));
  EXPECT_EQ(line_->WaitForExit(10000), 0);
}

TEST_P(TransferProcessTest, TheOrderDownloadArrivesAndIsGoneAfterwards) {
  Start();
  CheckoutAnswers answers;
  Expect("uit Back to BBS", "B");
  Expect("to Quit : ", "\r");
  Expect("Phone # is", "\r");
  Expect("Quit to Main Menu", "7");
  for (const auto* address : {&answers.shipTo, &answers.billTo}) {
    for (const std::string& answer : *address) Expect(": ", answer + "\r");
    Expect("Is This Correct [Y/n] : ", "Y");
  }
  Expect("Method of Shipment:", "1");
  Expect("[Y/N]: ", "Y");
  Expect("Continue Processing Order [Y/n] : ", "Y");
  Expect("Method of Payment:", "9\r");
  Expect("Continue Processing Order [Y/n] : ", "Y");
  Expect(" Selection: ", "2");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(line_->RunOnLine({"timeout", "60", "rz", "--restricted"}, callerDir()), 0);
  AfterTransfer("to Continue ", "\r");
  const std::string received = platform::ReadTestFile(callerDir() + "/ORDER.1");
  const std::vector<std::string> orders = malldata::SplitOrders(received);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(received.starts_with("\x01\r\n-----"));
  EXPECT_TRUE(received.ends_with(" Grand Total -----------------  38\r\n"));
  EXPECT_EQ(malldata::SplitLines(received).size(), 58u);
  Quit();
  EXPECT_FALSE(mall.Exists("ORDER.1"));
  EXPECT_FALSE(mall.Exists("1.ORD"));
}

TEST_P(TransferProcessTest, AnUploadReplacesTheProductFileAndAnAbortedOneLeavesIt) {
  const std::string products = HostileBytes(513 * 200);
  platform::WriteTestFile(callerDir() + "/SHOP1.DPT", products);
  Start();
  Expect("uit Back to BBS", "S");
  Expect("Your CODE: ", "SHOP1\r");
  Expect("Your Password: ", "SECRET\r");
  Expect("Quit to Main Menu", "5");
  Expect("Download Protocol: ", "Z");
  EXPECT_EQ(line_->RunOnLine({"timeout", "60", "sz", "SHOP1.DPT"}, callerDir()), 0);
  AfterTransfer("Quit to Main Menu", "5");
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);

  // The caller's program cancels at once (ZMODEM's row of CAN bytes): the file stays.
  Expect("Download Protocol: ", "Z");
  const std::string cancel(10, '\x18');
  EXPECT_TRUE(line_->WaitFor("\x18", 20000));  // rz has started and asks for the file
  line_->Type(cancel + std::string(10, '\b'));
  Expect("Quit to Main Menu", "9");
  EXPECT_TRUE(mall.Read("SHOP1.DPT") == products);
  EXPECT_FALSE(mall.Exists("UP1.TMP"));
  Quit();
}

INSTANTIATE_TEST_SUITE_P(Lines, TransferProcessTest,
                         ::testing::Values(Carrier::kPty, Carrier::kTelnet),
                         [](const auto& info) {
                           return info.param == Carrier::kPty ? "Pty" : "Telnet";
                         });

}  // namespace
}  // namespace mall::testing
