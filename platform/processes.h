// The processes seam: start a program with an argument vector and wait for it. No shell ever
// sees text a user typed; a batch file is run as `sh <batch> <args...>`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A line that cannot be handed to a program as it is, because it frames its data (a telnet
// socket doubles 255 and follows CR with NUL): the program gets one end of a socket pair as its
// standard input and output, and the bytes are carried between the other end and the line,
// through the line's own framing, until the program ends.
class ProgramLine {
 public:
  virtual ~ProgramLine() = default;
  // Readable when the line may have bytes; -1 when it has none to offer.
  virtual int PollFd() const = 0;
  // Data bytes that have arrived, at most `limit`, unframed. Never waits.
  virtual std::string Receive(size_t limit) = 0;
  // Frames and sends the program's output.
  virtual void Send(std::string_view bytes) = 0;
  // False once the caller has gone: the program then loses its line.
  virtual bool Connected() = 0;
};

struct RunRequest {
  std::vector<std::string> argv;  // argv[0] is the program, looked up on PATH when it has no '/'
  std::string workingDirectory;   // empty: the current directory
  int stdinFd = -1;               // -1: inherit
  int stdoutFd = -1;              // -1: inherit
  int stderrFd = -1;              // -1: inherit
  // When set, the program's standard input and output are carried to this line (stdinFd and
  // stdoutFd are then not used).
  ProgramLine* line = nullptr;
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
