#include "netmail/postrel/runlock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string_view>

namespace postrel {

namespace {

// Whether the lock on `file` is held by another open file: another run.
bool LockedElsewhere(const platform::FileHandle& file) {
  if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK;
}

RunLockAttempt HeldByAnotherRun(const std::string& mallDirectory,
                                const platform::FileHandle& file) {
  RunLockAttempt attempt;
  attempt.heldByAnotherRun = true;
  attempt.failure = {
      platform::failure::kPermissionDenied,
      "another postrel is running on " + mallDirectory + " (it holds " + file.path() + ")"};
  return attempt;
}

}  // namespace

RunLockAttempt RunLock::Acquire(const std::string& mallDirectory) {
  platform::DosPath path(mallDirectory, kRunLockName);
  RunLockAttempt attempt;
  platform::Result<platform::FileHandle> file =
      platform::OpenOrCreate(path, platform::Access::kReadWrite, 0644);
  if (!file) {
    // A mall directory postrel may not write. Should another run hold the lock all the same (a
    // lock file it can still read), that run is what ends this one; otherwise the mall is named.
    if (platform::Result<platform::FileHandle> readable =
            platform::OpenExisting(path, platform::Access::kRead);
        readable && LockedElsewhere(*readable)) {
      return HeldByAnotherRun(mallDirectory, *readable);
    }
    attempt.failure = file.failure();
    attempt.failure.detail += file.failure().code == platform::failure::kFileNotFound
                                  ? "; there is no mall directory " + mallDirectory
                                  : "; postrel needs a mall directory it can write";
    return attempt;
  }
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return HeldByAnotherRun(mallDirectory, *file);
    attempt.failure = platform::FailureFromErrno(errno, "lock", file->path());
    return attempt;
  }
  attempt.lock.emplace(RunLock(std::move(*file)));
  return attempt;
}

}  // namespace postrel
