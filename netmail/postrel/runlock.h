// One postrel at a time on a mall directory: a lock on "POSTREL.LCK" held for the whole run.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/dosfs.h"
#include "platform/status.h"

namespace postrel {

inline constexpr const char* kRunLockName = "POSTREL.LCK";

struct RunLockAttempt;

class RunLock {
 public:
  // Takes the lock without waiting.
  static RunLockAttempt Acquire(const std::string& mallDirectory);
  RunLock(RunLock&&) noexcept = default;
  RunLock& operator=(RunLock&&) noexcept = default;

 private:
  explicit RunLock(platform::FileHandle file) : file_(std::move(file)) {}
  platform::FileHandle file_;  // the lock goes with the descriptor
};

// What taking the run lock gave: the lock, or the failure that kept it from the run.
struct RunLockAttempt {
  std::optional<RunLock> lock;
  // Another postrel holds the lock: this run ends and the next round catches up. Only then; a mall
  // directory postrel cannot write (read-only, no permission) is a failure like any other.
  bool heldByAnotherRun = false;
  platform::Failure failure;  // when there is no lock, what kept it, naming the file
};

}  // namespace postrel
