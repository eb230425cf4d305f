// Advisory locks between the nodes of one BBS and postrel: a byte range for one record, the
// whole file for an append. Open-file-description locks (fcntl F_OFD_SETLKW): two handles in one
// process exclude each other, and closing another handle of the same file keeps the lock.
#pragma once

#include <cstdint>

#include "platform/dosfs.h"

namespace platform {

// Holds an exclusive lock on a byte range of an open file until it goes. Waits for the lock.
// Declare the lock after its FileHandle, so the lock goes first (closing the last handle of a
// file drops its locks anyway).
class RecordLock {
 public:
  // Locks `length` bytes from `offset` of `file` (which must stay open while locked).
  static Result<RecordLock> Acquire(const FileHandle& file, int64_t offset, int64_t length);
  RecordLock(RecordLock&& other) noexcept;
  RecordLock& operator=(RecordLock&& other) noexcept;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();
  void Release();

 private:
  RecordLock(int fd, int64_t offset, int64_t length) : fd_(fd), offset_(offset), length_(length) {}
  int fd_ = -1;
  int64_t offset_ = 0;
  int64_t length_ = 0;
};

// Holds an exclusive lock on the whole file (every byte, present and future) until it goes.
class WholeFileLock {
 public:
  static Result<WholeFileLock> Acquire(const FileHandle& file);
  WholeFileLock(WholeFileLock&&) noexcept = default;
  WholeFileLock& operator=(WholeFileLock&&) noexcept = default;
  void Release() { lock_.Release(); }

 private:
  explicit WholeFileLock(RecordLock lock) : lock_(std::move(lock)) {}
  RecordLock lock_;
};

// An open file and its whole-file lock (the lock goes first).
struct LockedFile {
  FileHandle file;
  WholeFileLock lock;
};

// Opens the file for reading and writing (creating it with `mode` when no case variant exists)
// and locks all of it. Should the name have been deleted or given to another file while the lock
// was awaited (orders taken away, a file replaced), the file now under the name is opened and
// locked instead, so what the caller writes under the lock is never lost in a file nobody reads.
Result<LockedFile> OpenLockedForWriting(const DosPath& path, mode_t mode = 0644);

// Deletes the file (any case) while holding its whole-file lock, so a writer that holds the lock
// finishes first and a writer that waits for it then starts a new file instead of writing into
// the deleted one. A missing file is no error.
Status DeleteLockedFile(const DosPath& path);

}  // namespace platform
