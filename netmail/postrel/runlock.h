// One postrel at a time on a mall directory: a lock on "POSTREL.LCK" held for the whole run.
#pragma once

#include <string>

#include "platform/dosfs.h"

namespace postrel {

inline constexpr const char* kRunLockName = "POSTREL.LCK";

class RunLock {
 public:
  // Takes the lock without waiting. Failure 70 when another run holds it.
  static platform::Result<RunLock> Acquire(const std::string& mallDirectory);
  RunLock(RunLock&&) noexcept = default;
  RunLock& operator=(RunLock&&) noexcept = default;

 private:
  explicit RunLock(platform::FileHandle file) : file_(std::move(file)) {}
  platform::FileHandle file_;  // the lock goes with the descriptor
};

}  // namespace postrel
