/*
 * Takes and drops exclusive advisory locks on open files, and opens or deletes a file by name
 * under such a lock. The guards store the descriptor number and range and unlock when they go. The
 * by-name functions open, then lock, then check that the name still leads to the locked file, and
 * start again if not, because the wait for the lock gives others time to delete or replace it.
 */
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

int SetLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);  // 0: to the end of the file, however far it grows
  lock.l_pid = 0;                           // required for open-file-description locks
  int rc;
  do {
    // Blocks until the range is free; a signal can interrupt the wait, which then starts over.
    rc = ::fcntl(fd, F_OFD_SETLKW, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Whether `file` is still the file its path names (not deleted, not replaced by another).
bool StillNamedBy(const FileHandle& file) {
  struct stat open {};
  struct stat named {};
  // A link count of zero means the file was deleted and lives on only through open descriptors.
  if (fstat(file.fd(), &open) != 0 || open.st_nlink == 0) return false;
  if (stat(file.path().c_str(), &named) != 0) return false;
  // An inode number is unique only within its device, so both have to agree.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

Result<RecordLock> RecordLock::Acquire(const FileHandle& file, int64_t offset, int64_t length) {
  if (SetLock(file.fd(), F_WRLCK, offset, length) != 0) {
    return FailureFromErrno(errno, "lock", file.path());
  }
  // Only the descriptor number is kept, so moving the FileHandle elsewhere leaves the lock valid,
  // while closing it does not.
  return RecordLock(file.fd(), offset, length);
}

RecordLock::RecordLock(RecordLock&& other) noexcept
    : fd_(other.fd_), offset_(other.offset_), length_(other.length_) {
  other.fd_ = -1;
}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  if (this != &other) {
    // The range held so far is unlocked before its numbers are overwritten.
    Release();
    fd_ = other.fd_;
    offset_ = other.offset_;
    length_ = other.length_;
    other.fd_ = -1;
  }
  return *this;
}

RecordLock::~RecordLock() { Release(); }

void RecordLock::Release() {
  if (fd_ >= 0) SetLock(fd_, F_UNLCK, offset_, length_);
  fd_ = -1;
}

Result<WholeFileLock> WholeFileLock::Acquire(const FileHandle& file) {
  Result<RecordLock> lock = RecordLock::Acquire(file, 0, 0);
  if (!lock) return lock.failure();
  return WholeFileLock(std::move(*lock));
}

Result<LockedFile> OpenLockedForWriting(const DosPath& path, mode_t mode) {
  // A round ends early when another writer deleted or replaced the file between our open and our
  // lock; a hundred in a row mean something keeps doing it.
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    Result<FileHandle> file = OpenOrCreate(path, Access::kReadWrite, mode);
    if (!file) return file.failure();
    Result<WholeFileLock> lock = WholeFileLock::Acquire(*file);
    if (!lock) return lock.failure();
    // The check counts only once the lock is held. On a mismatch the lock goes before the file,
    // and the next round opens the name afresh.
    if (StillNamedBy(*file)) return LockedFile{std::move(*file), std::move(*lock)};
  }
  return Failure{failure::kPathFileAccessError,
                 "lock " + path.written() + ": the file keeps being replaced"};
}

Status DeleteLockedFile(const DosPath& path) {
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    // An exclusive lock needs a descriptor open for writing, so read access would not do.
    Result<FileHandle> file = OpenExisting(path, Access::kReadWrite);
    if (!file) {
      if (file.failure().code == failure::kFileNotFound) return Status::Ok();
      return file.failure();
    }
    Result<WholeFileLock> lock = WholeFileLock::Acquire(*file);
    if (!lock) return lock.failure();
    if (!StillNamedBy(*file)) continue;
    // Unlinked while still locked, so a writer waiting in OpenLockedForWriting gets the lock
    // afterwards, fails the name check and opens a new file.
    if (unlink(file->path().c_str()) != 0 && errno != ENOENT)
      return FailureFromErrno(errno, "delete", path.written());
    return Status::Ok();
  }
  return Failure{failure::kPathFileAccessError,
                 "delete " + path.written() + ": the file keeps being replaced"};
}

}  // namespace platform
