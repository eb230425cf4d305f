/*
 * Opens or creates the lock file and moves its locked descriptor into the returned RunLock;
 * dropping that object early would let a second run in.
 */
#include "netmail/postrel/runlock.h"

#include <sys/file.h>

#include <cerrno>

namespace postrel {

platform::Result<RunLock> RunLock::Acquire(const std::string& mallDirectory) {
  platform::DosPath path(mallDirectory, kRunLockName);
  platform::Result<platform::FileHandle> file =
      platform::OpenOrCreate(path, platform::Access::kReadWrite);
  if (!file) return file.failure();
  // The flock decides, not the file's existence: a file left behind by a finished run blocks
  // nothing.
  if (::flock(file->fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return platform::Failure{
          platform::failure::kPermissionDenied,
          "another postrel is running on " + mallDirectory + " (it holds " + file->path() + ")"};
    }
    return platform::FailureFromErrno(errno, "lock", file->path());
  }
  return RunLock(std::move(*file));
}

}  // namespace postrel
