#include "malldata/takenorders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "malldata/orderform.h"
#include "platform/filelock.h"

namespace malldata {

namespace {

constexpr size_t kPiece = 64 * 1024;

// Counts orders and makes the fingerprint (64-bit FNV-1a) of bytes given piece by piece.
class OrderCounter {
 public:
  void Add(std::string_view bytes) {
    for (char c : bytes) {
      if (atLineStart_ && c == '\x01') ++orders_;
      // A line begins after LF, and after a CR that no LF follows.
      atLineStart_ = c == '\n' || c == '\r';
      if (afterCr_ && c == '\n') atLineStart_ = true;
      afterCr_ = c == '\r';
      hash_ = (hash_ ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    }
    length_ += static_cast<int64_t>(bytes.size());
  }
  TakenOrders Taken() const { return TakenOrders{length_, orders_, hash_}; }

 private:
  int64_t length_ = 0;
  int64_t orders_ = 0;
  uint64_t hash_ = 0xcbf29ce484222325ull;
  bool atLineStart_ = true;
  bool afterCr_ = false;
};

// The first `length` bytes of an open file (fewer when it is shorter), counted.
Result<TakenOrders> CountUpTo(const platform::FileHandle& file, int64_t length) {
  OrderCounter counter;
  for (int64_t at = 0; at < length;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, length - at));
    Result<std::string> piece = platform::ReadAt(file, at, want);
    if (!piece) return piece.failure();
    if (piece->empty()) break;
    counter.Add(*piece);
    at += static_cast<int64_t>(piece->size());
  }
  return counter.Taken();
}

// The orders of an open file from `from` to its end, counted, and copied to `to` when it is open.
Result<int64_t> CopyRest(const platform::FileHandle& file, int64_t from,
                         const platform::FileHandle* to) {
  OrderCounter counter;
  for (int64_t at = from;;) {
    Result<std::string> piece = platform::ReadAt(file, at, kPiece);
    if (!piece) return piece.failure();
    if (piece->empty()) break;
    counter.Add(*piece);
    if (to != nullptr) {
      Status written = platform::WriteAll(*to, *piece);
      if (!written) return written.failure();
    }
    at += static_cast<int64_t>(piece->size());
  }
  return counter.Taken().orders;
}

// Writes the bytes after the orders taken to a new file and renames it over the locked one.
Status ReplaceWithRest(const platform::FileHandle& file, int64_t from) {
  const std::string temporary = platform::TemporaryNameBeside(DosPath(file.path()));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOrderFileMode);
  if (fd < 0) return platform::FailureFromErrno(errno, "create", temporary);
  platform::FileHandle rest(fd, file.path());
  Result<int64_t> copied = CopyRest(file, from, &rest);
  Status done = copied ? platform::SyncFile(rest) : Status(copied.failure());
  rest.Close();
  if (done && ::rename(temporary.c_str(), file.path().c_str()) != 0) {
    done = platform::FailureFromErrno(errno, "rename", file.path());
  }
  if (!done) ::unlink(temporary.c_str());
  return done;
}

// Removes the name of the locked file (the path it was opened as, exactly).
Status Unlink(const platform::FileHandle& file) {
  if (::unlink(file.path().c_str()) != 0 && errno != ENOENT) {
    return platform::FailureFromErrno(errno, "delete", file.path());
  }
  return Status::Ok();
}

}  // namespace

Result<TakenOrders> TakeOrdersUpTo(const DosPath& path, int64_t length,
                                   const platform::LockWait& wait) {
  if (!platform::FindExisting(path)) return TakenOrders{};
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(path, kOrderFileMode, wait);
  if (!locked) return locked.failure();
  return CountUpTo(locked->file, length);
}

Result<TakenOrders> TakeOrders(const DosPath& path, const platform::LockWait& wait) {
  return TakeOrdersUpTo(path, INT64_MAX, wait);
}

Result<OrdersDeleted> DeleteTakenOrders(const DosPath& path, const TakenOrders& taken,
                                        const platform::LockWait& wait) {
  if (!platform::FindExisting(path)) return OrdersDeleted{taken.length == 0, 0, 0};
  Result<platform::LockedFile> locked = platform::OpenLockedForWriting(path, kOrderFileMode, wait);
  if (!locked) return locked.failure();
  const platform::FileHandle& file = locked->file;
  Result<int64_t> length = platform::FileLength(file);
  if (!length) return length.failure();
  Result<TakenOrders> now = CountUpTo(file, taken.length);
  if (!now) return now.failure();
  if (*now != taken) {
    // Sent on, deleted or replaced since: the owner has not seen what is there now. An empty
    // file (the name vanished while the lock was awaited) is no order and goes.
    if (*length == 0) (void)Unlink(file);
    return OrdersDeleted{false, 0, 0};
  }
  Result<int64_t> kept = CopyRest(file, taken.length, nullptr);
  if (!kept) return kept.failure();
  if (taken.length == 0 && *length > 0) return OrdersDeleted{true, 0, *kept};
  // The name goes or is given to the rest while the lock is held: a writer waiting for the lock
  // then finds the name changed and writes into the file now under it.
  Status done = *length == taken.length ? Unlink(file) : ReplaceWithRest(file, taken.length);
  if (!done) return done.failure();
  return OrdersDeleted{true, taken.orders, *kept};
}

}  // namespace malldata
