#include "platform/filelock.h"

#include <fcntl.h>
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
    rc = ::fcntl(fd, F_OFD_SETLKW, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

Result<RecordLock> RecordLock::Acquire(const FileHandle& file, int64_t offset, int64_t length) {
  if (SetLock(file.fd(), F_WRLCK, offset, length) != 0) {
    return FailureFromErrno(errno, "lock", file.path());
  }
  return RecordLock(file.fd(), offset, length);
}

RecordLock::RecordLock(RecordLock&& other) noexcept
    : fd_(other.fd_), offset_(other.offset_), length_(other.length_) {
  other.fd_ = -1;
}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  if (this != &other) {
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

}  // namespace platform
