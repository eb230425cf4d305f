// For tests: a process of its own that locks bytes of a file and stops itself (SIGSTOP) while it
// holds them, as a door or postrel stopped by a signal would. Killed and reaped by its PID when
// the object goes; Continue() lets it end, its lock going with it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/filelock.h"

namespace platform::testing {

class StoppedLockHolder {
 public:
  // `length` 0: the whole file. The file is created when missing.
  StoppedLockHolder(const std::string& path, int64_t offset, int64_t length) {
    pid_ = fork();
    if (pid_ == 0) {
      Result<FileHandle> file = OpenOrCreate(DosPath(path), Access::kReadWrite);
      if (!file) _exit(1);
      Result<RecordLock> lock = RecordLock::Acquire(*file, offset, length);
      if (!lock) _exit(2);
      raise(SIGSTOP);
      _exit(0);
    }
    // Stopped means locked: the child stops only once it holds the lock. Ten seconds at most.
    for (int i = 0; i < 10000 && pid_ > 0; ++i) {
      int status = 0;
      const pid_t seen = waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (seen == pid_) {
        stopped_ = WIFSTOPPED(status);
        if (!stopped_) pid_ = -1;  // it ended without the lock
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~StoppedLockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  StoppedLockHolder(const StoppedLockHolder&) = delete;
  StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

  bool stopped() const { return stopped_; }
  pid_t pid() const { return pid_; }
  void Continue() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

}  // namespace platform::testing
