// The processes seam: start a program with an argument vector and wait for it. No shell ever
// sees text a user typed; a batch file is run as `sh <batch> <args...>`.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct RunRequest {
  std::vector<std::string> argv;  // argv[0] is the program, looked up on PATH when it has no '/'
  std::string workingDirectory;   // empty: the current directory
  int stdinFd = -1;               // -1: inherit
  int stdoutFd = -1;              // -1: inherit
  int stderrFd = -1;              // -1: inherit
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Runs the program to its end. Returns its exit status, 128 + n when killed by signal n,
  // or -1 when it could not be started.
  virtual int Run(const RunRequest& request) = 0;
};

// posix_spawn and waitpid.
class RealProcesses : public Processes {
 public:
  int Run(const RunRequest& request) override;
};

// Records every call and answers with a fixed status; a test may hook each call.
class TestProcesses : public Processes {
 public:
  int Run(const RunRequest& request) override {
    calls.push_back(request);
    return onRun ? onRun(request) : status;
  }
  std::vector<RunRequest> calls;
  int status = 0;
  std::function<int(const RunRequest&)> onRun;
};

}  // namespace platform
