// Advisory locks between the nodes of one BBS and postrel: a byte range for one record, the
// whole file for an append. Open-file-description locks (fcntl F_OFD_SETLK): two handles in one
// process exclude each other, and closing another handle of the same file keeps the lock. Every
// wait for a lock has a deadline and lets its program keep watching what it must meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace platform {

inline constexpr int kDefaultLockSeconds = 30;

// How a lock held by another program is waited for. The lock is tried, and between tries the
// wait sleeps on `clock` (a few milliseconds at first, then a quarter of a second) and asks
// `keepWaiting`; after `limitSeconds` of sleep it gives up with failure 24 (Device Timeout),
// naming the holder where the system tells it.
struct LockWait {
  int limitSeconds = kDefaultLockSeconds;
  // The clock the wait sleeps on; the system clock when null.
  Clock* clock = nullptr;
  // What the program watches while it waits (a door: carrier, time limits, the sysop's keys),
  // given the milliseconds waited so far; false gives up at once. It may end the program by
  // throwing: the wait holds nothing that must be undone.
  std::function<bool(int64_t waitedMs)> keepWaiting = nullptr;
};

// STOREVIA_LOCK_SECONDS: how long a program waits for a lock another one holds, whole seconds
// from 1 to 3600; kDefaultLockSeconds when unset. Anything else is failure 5 naming the setting.
Result<int> LockSecondsSetting(const Settings& settings);

// A process holding a lock: its id and program name ("shopdoor").
struct LockHolder {
  pid_t pid = 0;
  std::string program;
};
// The processes holding a lock on `file` that an exclusive lock on the range (`length` 0: to the
// end) would wait for. Open-file-description locks carry no pid in F_OFD_GETLK or F_GETLK (both
// say -1), so a process is found by the lock lines of its open files (/proc/<pid>/fdinfo); a
// classic POSIX lock of another program gives its pid directly. Empty when none is found (a
// process of another user, or no /proc).
std::vector<LockHolder> LockHolders(const FileHandle& file, int64_t offset, int64_t length);
// "process 4242 (shopdoor)", "processes 4242 (shopdoor), 4250 (postrel)" or "another process"
// when the system names none.
std::string LockHolderText(const std::vector<LockHolder>& holders);

// Holds an exclusive lock on a byte range of an open file until it goes. Declare the lock after
// its FileHandle, so the lock goes first (closing the last handle of a file drops its locks
// anyway).
class RecordLock {
 public:
  // Locks `length` bytes from `offset` of `file` (which must stay open while locked), waiting
  // as `wait` says while another program holds them.
  static Result<RecordLock> Acquire(const FileHandle& file, int64_t offset, int64_t length,
                                    const LockWait& wait = {});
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
  static Result<WholeFileLock> Acquire(const FileHandle& file, const LockWait& wait = {});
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
Result<LockedFile> OpenLockedForWriting(const DosPath& path, mode_t mode = 0644,
                                        const LockWait& wait = {});

// Deletes the file (any case) while holding its whole-file lock, so a writer that holds the lock
// finishes first and a writer that waits for it then starts a new file instead of writing into
// the deleted one. A missing file is no error.
Status DeleteLockedFile(const DosPath& path, const LockWait& wait = {});

}  // namespace platform
