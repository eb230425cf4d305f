#include "platform/filelock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace platform {

namespace {

struct flock LockRequest(short type, int64_t offset, int64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);  // 0: to the end of the file, however far it grows
  lock.l_pid = 0;                           // required for open-file-description locks
  return lock;
}

// One try without waiting: 0 when locked (or unlocked), else the errno; EAGAIN while another
// handle holds a conflicting lock.
int TrySetLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock lock = LockRequest(type, offset, length);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno == EACCES ? EAGAIN : errno;
  }
}

// The sleep before the next try. Most holders write one record or one order, in well under a
// millisecond, and on a busy mall many nodes queue for the same lock: the first tries come a
// millisecond apart, then the sleep doubles up to a quarter of a second.
constexpr int kQuickTries = 8;
int PauseBeforeTry(int tries) {
  if (tries < kQuickTries) return 1;
  return std::min(250, 1 << std::min(tries - kQuickTries + 1, 8));
}

// Waits for the lock as `wait` says: 0 when it is held, else the errno of the failed try, or
// ETIMEDOUT when the wait gave up.
int SetLockWaiting(int fd, int64_t offset, int64_t length, const LockWait& wait) {
  RealClock systemClock;
  Clock& clock = wait.clock != nullptr ? *wait.clock : systemClock;
  const int64_t limitMs = int64_t{std::max(0, wait.limitSeconds)} * 1000;
  int64_t waitedMs = 0;
  for (int tries = 0;; ++tries) {
    const int failed = TrySetLock(fd, F_WRLCK, offset, length);
    if (failed != EAGAIN) return failed;
    if (waitedMs >= limitMs) return ETIMEDOUT;
    const int pause =
        static_cast<int>(std::min<int64_t>(PauseBeforeTry(tries), limitMs - waitedMs));
    clock.Wait({}, pause);
    waitedMs += pause;
    if (wait.keepWaiting && !wait.keepWaiting(waitedMs)) return ETIMEDOUT;
  }
}

Failure GaveUp(const FileHandle& file, int64_t offset, int64_t length, const LockWait& wait) {
  const std::string holder = LockHolderText(LockHolders(file, offset, length));
  return Failure{failure::kDeviceTimeout, file.path() + " is locked by " + holder +
                                              "; gave up waiting after " +
                                              std::to_string(wait.limitSeconds) + " s"};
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

// A "lock:" line of /proc/<pid>/fdinfo/<fd>, "lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0
// EOF", names a lock on the file `id` ("fe:00:1234") that overlaps [first, last].
bool LockLineCovers(const std::string& line, const std::string& id, int64_t first, int64_t last) {
  std::istringstream words(line);
  std::string word;
  std::vector<std::string> fields;
  while (words >> word) fields.push_back(word);
  // lock: 1: KIND ADVISORY|MANDATORY READ|WRITE PID DEVICE:INODE START END
  const auto at = std::find(fields.begin(), fields.end(), id);
  if (at == fields.end() || fields.end() - at < 3) return false;
  char* end = nullptr;
  const long long start = std::strtoll(at[1].c_str(), &end, 10);
  const long long stop = at[2] == "EOF" ? INT64_MAX : std::strtoll(at[2].c_str(), &end, 10);
  return start <= last && stop >= first;
}

bool AnyLockLineCovers(const std::string& fdinfo, const std::string& id, int64_t first,
                       int64_t last) {
  std::ifstream in(fdinfo);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("lock:", 0) == 0 && LockLineCovers(line, id, first, last)) return true;
  }
  return false;
}

std::string ProgramOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

Result<int> LockSecondsSetting(const Settings& settings) {
  const std::string& text = settings.lockSeconds;
  if (text.empty()) return kDefaultLockSeconds;
  const bool digits = text.size() <= 4 && IsAllDigits(text);
  const int seconds = digits ? std::stoi(text) : 0;
  if (seconds < 1 || seconds > 3600) {
    return Failure{
        failure::kIllegalFunctionCall,
        "STOREVIA_LOCK_SECONDS must be whole seconds from 1 to 3600, not \"" + text + "\""};
  }
  return seconds;
}

std::vector<LockHolder> LockHolders(const FileHandle& file, int64_t offset, int64_t length) {
  std::vector<LockHolder> holders;
  struct flock probe = LockRequest(F_WRLCK, offset, length);
  if (::fcntl(file.fd(), F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return holders;
  if (probe.l_pid > 0) return {LockHolder{probe.l_pid, ProgramOf(probe.l_pid)}};
  struct stat st {};
  if (fstat(file.fd(), &st) != 0) return holders;
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const int64_t first = offset;
  const int64_t last = length == 0 ? INT64_MAX : offset + length - 1;
  const std::string ownFd = std::to_string(file.fd());
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return holders;
  while (dirent* process = readdir(processes)) {
    if (!IsAllDigits(process->d_name)) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(process->d_name));
    const std::string folder = std::string("/proc/") + process->d_name + "/fdinfo";
    DIR* descriptors = opendir(folder.c_str());
    if (descriptors == nullptr) continue;  // gone meanwhile, or another user's
    bool holds = false;
    while (dirent* fd = readdir(descriptors)) {
      if (!IsAllDigits(fd->d_name)) continue;
      // The wait's own descriptor holds no lock; the lock line it would show is the holder's.
      if (pid == getpid() && ownFd == fd->d_name) continue;
      if (AnyLockLineCovers(folder + "/" + fd->d_name, id, first, last)) {
        holds = true;
        break;
      }
    }
    closedir(descriptors);
    if (holds) holders.push_back(LockHolder{pid, ProgramOf(pid)});
  }
  closedir(processes);
  std::sort(holders.begin(), holders.end(),
            [](const LockHolder& a, const LockHolder& b) { return a.pid < b.pid; });
  return holders;
}

std::string LockHolderText(const std::vector<LockHolder>& holders) {
  if (holders.empty()) return "another process";
  std::string text = holders.size() == 1 ? "process " : "processes ";
  for (size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(holders[i].pid);
    if (!holders[i].program.empty()) text += " (" + TrimRight(holders[i].program) + ")";
  }
  return text;
}

Result<RecordLock> RecordLock::Acquire(const FileHandle& file, int64_t offset, int64_t length,
                                       const LockWait& wait) {
  const int failed = SetLockWaiting(file.fd(), offset, length, wait);
  if (failed == ETIMEDOUT) return GaveUp(file, offset, length, wait);
  if (failed != 0) return FailureFromErrno(failed, "lock", file.path());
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
  if (fd_ >= 0) TrySetLock(fd_, F_UNLCK, offset_, length_);
  fd_ = -1;
}

Result<WholeFileLock> WholeFileLock::Acquire(const FileHandle& file, const LockWait& wait) {
  Result<RecordLock> lock = RecordLock::Acquire(file, 0, 0, wait);
  if (!lock) return lock.failure();
  return WholeFileLock(std::move(*lock));
}

Result<LockedFile> OpenLockedForWriting(const DosPath& path, mode_t mode, const LockWait& wait) {
  // A round ends early when another writer deleted or replaced the file between our open and our
  // lock; a hundred in a row mean something keeps doing it.
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    Result<FileHandle> file = OpenOrCreate(path, Access::kReadWrite, mode);
    if (!file) return file.failure();
    Result<WholeFileLock> lock = WholeFileLock::Acquire(*file, wait);
    if (!lock) return lock.failure();
    if (StillNamedBy(*file)) return LockedFile{std::move(*file), std::move(*lock)};
  }
  return Failure{failure::kPathFileAccessError,
                 "lock " + path.written() + ": the file keeps being replaced"};
}

Status DeleteLockedFile(const DosPath& path, const LockWait& wait) {
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    Result<FileHandle> file = OpenExisting(path, Access::kReadWrite);
    if (!file) {
      if (file.failure().code == failure::kFileNotFound) return Status::Ok();
      return file.failure();
    }
    Result<WholeFileLock> lock = WholeFileLock::Acquire(*file, wait);
    if (!lock) return lock.failure();
    if (!StillNamedBy(*file)) continue;
    if (unlink(file->path().c_str()) != 0 && errno != ENOENT)
      return FailureFromErrno(errno, "delete", path.written());
    return Status::Ok();
  }
  return Failure{failure::kPathFileAccessError,
                 "delete " + path.written() + ": the file keeps being replaced"};
}

}  // namespace platform
