// For tests of a built program: run it with an argument vector and keep its exit status and
// what it wrote to standard output and standard error; give it settings of its own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_testing.h"
#include "platform/processes.h"

extern "C" char** environ;

namespace platform::testing {

// This process's environment with `settings` ("NAME=value") in place of the entries of the same
// names: the environment of a program a test starts, so the test's own stays as it is.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
  std::vector<std::string> environment = settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const std::string& setting : settings)
      replaced = replaced ||
                 text.substr(0, text.find('=') + 1) == setting.substr(0, setting.find('=') + 1);
    if (!replaced) environment.emplace_back(text);
  }
  return environment;
}

// True when `program` is found on PATH (a real program a test runs: lrzsz, socat, telnet).
inline bool OnPath(const std::string& program) {
  RunRequest request;
  request.argv = {"sh", "-c", "command -v \"$0\" >/dev/null", program};
  return RealProcesses().Run(request) == 0;
}

// The null-ended pointer array posix_spawn and execve take, into `environment`.
inline std::vector<char*> EnvironmentPointers(std::vector<std::string>& environment) {
  std::vector<char*> pointers;
  for (std::string& entry : environment) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  return pointers;
}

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
