// For the benchmarks that measure a running program from outside: the machine's load average,
// a process's wake-ups and CPU time from /proc, its system calls counted by strace (started with
// the program, or attached to it for a while), and a reference program (`cat`) on a raw pty.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::testing {

// The one-minute load average, from /proc/loadavg.
inline double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// What /proc says of a process at one moment.
struct ProcessSample {
  long long wakeups = 0;  // voluntary and involuntary context switches: each time it ran again
  double cpuSeconds = 0;  // user and system time
  bool ok = false;
};

inline ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  int found = 0;
  while (std::getline(status, line)) {
    for (const char* field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      if (line.rfind(field, 0) == 0) {
        sample.wakeups += std::atoll(line.c_str() + std::string(field).size());
        ++found;
      }
    }
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t afterName = text.rfind(')');
  if (afterName != std::string::npos) {
    std::istringstream fields(text.substr(afterName + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;) values.push_back(value);
    // Fields 14 and 15 of the line (utime, stime) are the 12th and 13th after the name.
    if (values.size() > 12) {
      const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
      sample.cpuSeconds = (std::atof(values[11].c_str()) + std::atof(values[12].c_str())) / ticks;
      sample.ok = found == 2;
    }
  }
  return sample;
}

// Wake-ups and CPU time of `pid` over `seconds` of real time.
inline ProcessSample IdleCost(pid_t pid, int seconds) {
  const ProcessSample before = SampleProcess(pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const ProcessSample after = SampleProcess(pid);
  return ProcessSample{after.wakeups - before.wakeups, after.cpuSeconds - before.cpuSeconds,
                       before.ok && after.ok};
}

// An strace summary (-c -U name,calls): calls by system call name, "total" among them.
using SystemCalls = std::map<std::string, long long>;

inline SystemCalls ReadStraceSummary(const std::string& path) {
  SystemCalls calls;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    long long count = 0;
    if (words >> name >> count && name.find('-') == std::string::npos) calls[name] = count;
  }
  return calls;
}

inline long long CallsOf(const SystemCalls& calls, const std::string& name) {
  const auto found = calls.find(name);
  return found == calls.end() ? 0 : found->second;
}

// The arguments that run a program under strace, counting its system calls (and those of the
// programs it starts) into `summary`.
inline std::vector<std::string> StraceArguments(const std::string& summary) {
  return {"-f", "-c", "-U", "name,calls", "-o", summary};
}

// strace attached to a running process until Stop, which leaves the counts in `summary`.
class StraceAttached {
 public:
  StraceAttached(pid_t pid, const std::string& summary) : summary_(summary) {
    const std::string said = summary + ".log";
    std::vector<std::string> args = {"strace"};
    for (const std::string& arg : StraceArguments(summary)) args.push_back(arg);
    args.push_back("-p");
    args.push_back(std::to_string(pid));
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawnp(&pid_, "strace", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // strace says "Process N attached" on standard error once it counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pid_ > 0 && !attached_ && std::chrono::steady_clock::now() < deadline) {
      std::ifstream log(said);
      const std::string text((std::istreambuf_iterator<char>(log)),
                             std::istreambuf_iterator<char>());
      attached_ = text.find("attached") != std::string::npos;
      if (!attached_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~StraceAttached() { Stop(); }
  bool attached() const { return attached_; }
  // Detaches and reads the counts.
  SystemCalls Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return ReadStraceSummary(summary_);
  }

 private:
  std::string summary_;
  pid_t pid_ = -1;
  bool attached_ = false;
};

// A program on a pseudo-terminal of its own, the slave raw (no echo, no line editing) as its
// standard input and output: `cat` there echoes every byte as a door's field does.
class ProgramOnRawPty {
 public:
  explicit ProgramOnRawPty(std::vector<std::string> argv) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
  }
  ~ProgramOnRawPty() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  ProgramOnRawPty(const ProgramOnRawPty&) = delete;
  ProgramOnRawPty& operator=(const ProgramOnRawPty&) = delete;
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

}  // namespace platform::testing
