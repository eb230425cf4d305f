#include "platform/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {
namespace {

// Received bytes held for a program that is not reading; the line waits meanwhile.
constexpr size_t kHeldForProgram = 64 * 1024;
// How long one wait sleeps at most, so the program's end is seen soon without a signal handler.
constexpr int kCarryPollMs = 50;

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Sends what the program has written to the line; false once its end is closed.
bool ForwardProgramOutput(int end, ProgramLine& line, bool lineUp) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(end, buffer, sizeof buffer);
    if (got > 0) {
      if (lineUp) line.Send(std::string_view(buffer, static_cast<size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Carries bytes between `line` and `end`, the door's end of the program's socket pair, until the
// program `pid` has ended and what it wrote has gone out. Returns its wait status.
int CarryLine(pid_t pid, int end, ProgramLine& line) {
  std::string toProgram;
  bool programOpen = true;  // the program's side may still write
  bool lineUp = true;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    const bool exited = done == pid || (done < 0 && errno == ECHILD);
    if (programOpen) programOpen = ForwardProgramOutput(end, line, lineUp);
    if (exited) return done == pid ? status : -1;

    if (lineUp && !line.Connected()) {
      // The caller has gone: the program reads the end of its input and stops.
      lineUp = false;
      toProgram.clear();
      shutdown(end, SHUT_RDWR);
    }
    bool received = false;
    if (lineUp && toProgram.size() < kHeldForProgram) {
      std::string bytes = line.Receive(kHeldForProgram - toProgram.size());
      received = !bytes.empty();
      toProgram += bytes;
    }
    if (!toProgram.empty()) {
      const ssize_t put =
          send(end, toProgram.data(), toProgram.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put > 0) {
        toProgram.erase(0, static_cast<size_t>(put));
      } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        toProgram.clear();  // the program closed its input
      }
    }

    pollfd fds[2] = {{-1, 0, 0}, {-1, POLLIN, 0}};
    short events = 0;
    if (programOpen) events |= POLLIN;
    if (!toProgram.empty()) events |= POLLOUT;
    if (events != 0) fds[0] = {end, events, 0};
    if (lineUp && toProgram.size() < kHeldForProgram) fds[1].fd = line.PollFd();
    // While the line is delivering, look again at once; otherwise sleep until something moves.
    if (poll(fds, 2, received ? 0 : kCarryPollMs) < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

int RealProcesses::Run(const RunRequest& request) {
  if (request.argv.empty()) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.workingDirectory.empty()) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
#endif
  }
  int pair[2] = {-1, -1};
  if (request.line != nullptr) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  } else {
    if (request.stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdinFd, 0);
    if (request.stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdoutFd, 1);
  }
  if (request.stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, request.stderrFd, 2);

  std::vector<char*> argv;
  for (const std::string& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // The door ignores SIGPIPE (a closed line is an error it reads); a program it starts gets the
  // signal's default back, as it would from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pair[1] >= 0) close(pair[1]);
  if (rc != 0) {
    if (pair[0] >= 0) close(pair[0]);
    return -1;
  }
  if (request.line != nullptr) {
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    const int carried = CarryLine(pid, pair[0], *request.line);
    close(pair[0]);
    return carried < 0 ? -1 : StatusOf(carried);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

}  // namespace platform
