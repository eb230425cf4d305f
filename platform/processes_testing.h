// For tests of a built program: run it with an argument vector and keep its exit status and
// what it wrote to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files_testing.h"
#include "platform/processes.h"

namespace platform::testing {

struct CapturedRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `argv` in `workingDirectory` (empty: the current one) with standard input from
// /dev/null; the two outputs pass through files in `scratchDirectory`, removed afterwards.
inline CapturedRun RunCaptured(const std::vector<std::string>& argv,
                               const std::string& scratchDirectory,
                               const std::string& workingDirectory = "") {
  const std::string outPath = scratchDirectory + "/.stdout";
  const std::string errPath = scratchDirectory + "/.stderr";
  const int inFd = ::open("/dev/null", O_RDONLY);
  const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  RunRequest request;
  request.argv = argv;
  request.workingDirectory = workingDirectory;
  request.stdinFd = inFd;
  request.stdoutFd = outFd;
  request.stderrFd = errFd;
  CapturedRun result;
  result.status = RealProcesses().Run(request);
  ::close(inFd);
  ::close(outFd);
  ::close(errFd);
  result.out = ReadTestFile(outPath);
  result.err = ReadTestFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

}  // namespace platform::testing
