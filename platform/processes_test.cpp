#include "platform/processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace platform {
namespace {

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

TEST_F(RealProcessesTest, RunsInTheWorkingDirectoryGiven) {
  RealProcesses processes;
  EXPECT_EQ(processes.Run(Command({"touch", "here"}, dir_.string())), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "here"));
}

}  // namespace
}  // namespace platform
