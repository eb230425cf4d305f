#include "platform/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunRequest Command(std::vector<std::string> argv, std::string workingDirectory = {}) {
  RunRequest request;
  request.argv = std::move(argv);
  request.workingDirectory = std::move(workingDirectory);
  return request;
}

class RealProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("processes_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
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
  EXPECT_EQ(ReadAll(out), "a b|$(touch pwned); *|");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
}

TEST_F(RealProcessesTest, ExitStatusAndStartFailure) {
  RealProcesses processes;
  EXPECT_EQ(processes.Run(Command({"sh", "-c", "exit 3"})), 3);
  EXPECT_EQ(processes.Run(Command({"/nonexistent/program"})), -1);
  EXPECT_EQ(processes.Run(RunRequest{}), -1);
}

TEST_F(RealProcessesTest, RunsInTheWorkingDirectoryGiven) {
  RealProcesses processes;
  EXPECT_EQ(processes.Run(Command({"touch", "here"}, dir_.string())), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "here"));
}

}  // namespace
}  // namespace platform
