#include "platform/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

RunRequest Command(std::vector<std::string> argv, std::string workingDirectory = {}) {
  RunRequest request;
  request.argv = std::move(argv);
  request.workingDirectory = std::move(workingDirectory);
  return request;
}

class RealProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  TemporaryDirectory temporary_{"processes_test"};
  const std::filesystem::path dir_ = temporary_.path();
};

TEST_F(RealProcessesTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  const std::filesystem::path out = dir_ / "out.txt";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  RealProcesses processes;
  // Text a shell would act on must arrive as one plain argument.
  const int status = processes.Run(
      RunRequest{{"printf", "%s|", "a b", "$(touch pwned); *"}, dir_.string(), -1, fd, -1});
  close(fd);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadTestFile(out), "a b|$(touch pwned); *|");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
}

TEST_F(RealProcessesTest, ExitStatusAndStartFailure) {
  RealProcesses processes;
  EXPECT_EQ(processes.Run(Command({"sh", "-c", "exit 3"})), 3);
  EXPECT_EQ(processes.Run(Command({"/nonexistent/program"})), -1);
  EXPECT_EQ(processes.Run(RunRequest{}), -1);
}

// The door ignores SIGPIPE for its own line; the programs it starts (a transfer script, sz) must
// still end on a closed pipe as programs do.
TEST_F(RealProcessesTest, AProgramGetsSigpipeBackEvenWhenTheDoorIgnoresIt) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGPIPE, &ignore, &before);
  const std::filesystem::path out = dir_ / "status.txt";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  RealProcesses processes;
  EXPECT_EQ(processes.Run(RunRequest{{"cat", "/proc/self/status"}, dir_.string(), -1, fd, -1}), 0);
  close(fd);
  sigaction(SIGPIPE, &before, nullptr);
  const std::string status = ReadTestFile(out);
  const size_t at = status.find("SigIgn:");
  ASSERT_NE(at, std::string::npos);
  const unsigned long long ignored = std::stoull(status.substr(at + 7), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u);
}

TEST_F(RealProcessesTest, RunsInTheWorkingDirectoryGiven) {
  RealProcesses processes;
  EXPECT_EQ(processes.Run(Command({"touch", "here"}, dir_.string())), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "here"));
}

// A slow line that hands out its input a few bytes at a time and records what the program sent.
class RecordingLine : public ProgramLine {
 public:
  explicit RecordingLine(std::string input) : input_(std::move(input)) {}
  int PollFd() const override { return -1; }
  std::string Receive(size_t limit) override {
    std::string part = input_.substr(0, std::min(limit, size_t{7}));
    input_.erase(0, part.size());
    return part;
  }
  void Send(std::string_view bytes) override { sent += bytes; }
  bool Connected() override { return connected; }
  std::string sent;
  bool connected = true;

 private:
  std::string input_;
};

TEST_F(RealProcessesTest, AProgramOnAFramingLineGetsItsBytesBothWays) {
  // Every byte value, 255 and the flow-control bytes included, in and back out, and more of
  // them than a socket buffer holds.
  std::string all;
  for (int i = 0; i < 256 * 1024; ++i) all.push_back(static_cast<char>(i * 7 % 256));
  RecordingLine line(all);
  RunRequest request;
  request.argv = {"head", "-c", std::to_string(all.size())};
  request.line = &line;
  EXPECT_EQ(RealProcesses().Run(request), 0);
  EXPECT_TRUE(line.sent == all) << line.sent.size();
}

TEST_F(RealProcessesTest, AProgramWhoseLineIsLostSeesTheEndOfItsInput) {
  RecordingLine line("");
  line.connected = false;
  RunRequest request;
  request.argv = {"sh", "-c", "cat; echo ended"};
  request.line = &line;
  // It ends (its last write may meet the closed line and end it by SIGPIPE) instead of waiting.
  EXPECT_NE(RealProcesses().Run(request), -1);
  EXPECT_EQ(line.sent.find("ended"), std::string::npos);  // nobody to send it to
}

}  // namespace
}  // namespace platform
