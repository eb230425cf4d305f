#include "malldata/cartnote.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <vector>

#include "malldata/registry.h"

namespace malldata {
namespace {

// The bytes a write cut short by a kill keeps at least: up to the next page of the file.
constexpr int64_t kPage = 4096;
// The bytes before an order that tell the file was not emptied and filled again meanwhile.
constexpr int64_t kBefore = 64;

// FNV-1a, 64 bits: tells an order's bytes from another order's, not a guard against forgery.
uint64_t Hash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string SendingLine(const SendingOrder& s) {
  char fields[512];
  std::snprintf(fields, sizeof fields,
                " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                " %016" PRIx64 " %" PRId64 " %016" PRIx64 " %" PRId64 " %016" PRIx64,
                s.device, s.inode, s.modifiedSeconds, s.modifiedNanoseconds, s.offset, s.length,
                s.hash, s.headLength, s.headHash, s.beforeLength, s.beforeHash);
  return "SENDING " + s.orderFileName + fields + "\r\n";
}

std::optional<SendingOrder> ParseSending(std::istringstream& words) {
  SendingOrder s;
  words >> s.orderFileName >> s.device >> s.inode >> s.modifiedSeconds >> s.modifiedNanoseconds >>
      s.offset >> s.length >> std::hex >> s.hash >> std::dec >> s.headLength >> std::hex >>
      s.headHash >> std::dec >> s.beforeLength >> std::hex >> s.beforeHash;
  if (words.fail() || s.offset < 0 || s.length < 0 || s.headLength < 0 || s.beforeLength < 0 ||
      s.headLength > s.length || s.beforeLength > s.offset) {
    return std::nullopt;
  }
  return s;
}

// The hash of `length` bytes at `offset`, or nothing when the file holds fewer there.
Result<std::optional<uint64_t>> HashAt(const platform::FileHandle& file, int64_t offset,
                                       int64_t length) {
  Result<std::string> bytes = platform::ReadAt(file, offset, static_cast<size_t>(length));
  if (!bytes) return bytes.failure();
  if (static_cast<int64_t>(bytes->size()) < length) return std::optional<uint64_t>();
  return std::optional<uint64_t>(Hash(*bytes));
}

}  // namespace

std::string CartNoteFileName(int node) { return "CART." + std::to_string(node); }

Result<CartNote> ReadCartNote(const DosPath& path) {
  CartNote note;
  if (!platform::FileExists(path)) return note;
  Result<std::string> text = platform::ReadWholeFile(path, 64 * 1024);
  if (!text) return text.failure();
  for (const std::string& line : SplitLines(*text)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "STORE") {
      std::string code;
      words >> code;
      if (IsMallStoreCode(code)) note.storeCode = code;
    } else if (word == "INHERITED") {
      int lines = 0;
      if (words >> lines && lines >= 0) note.inheritedLines = lines;
    } else if (word == "SENDING") {
      note.sending = ParseSending(words);
    }
  }
  return note;
}

Status WriteCartNote(const DosPath& path, const CartNote& note) {
  std::string text;
  if (!note.storeCode.empty()) text += "STORE " + note.storeCode + "\r\n";
  if (note.inheritedLines > 0) text += "INHERITED " + std::to_string(note.inheritedLines) + "\r\n";
  if (note.sending) text += SendingLine(*note.sending);
  if (text.empty()) return platform::DeleteFile(path);
  Result<platform::FileHandle> file = platform::OpenOrCreate(path, platform::Access::kReadWrite);
  if (!file) return file.failure();
  // An emptied note (the usual one: each order empties it) is written without truncating it
  // again: ext4 writes a file truncated to nothing out to the disk when it is closed.
  Result<int64_t> length = platform::FileLength(*file);
  Status written = length ? Status::Ok() : Status(length.failure());
  if (written && *length > 0) written = platform::Truncate(*file, 0);
  if (written) written = platform::WriteAll(*file, text);  // from the start: nothing read yet
  if (!written) {
    // A note cut short could name no store for a cart of one: better none at all.
    ::unlink(file->path().c_str());
    return written;
  }
  return Status::Ok();
}

Status NoteSending(const DosPath& path, const SendingOrder& sending) {
  Result<platform::FileHandle> file = platform::OpenOrCreate(path, platform::Access::kAppend);
  if (!file) return file.failure();
  Result<int64_t> before = platform::FileLength(*file);
  if (!before) return before.failure();
  const std::string line = SendingLine(sending);
  ssize_t written;
  do {
    written = ::write(file->fd(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return Status::Ok();
  // Without the whole line nothing may be sent: the note goes back to what it was.
  const int error = written < 0 ? errno : ENOSPC;
  (void)platform::Truncate(*file, *before);
  if (*before == 0) ::unlink(file->path().c_str());
  return platform::FailureFromErrno(error, "write", file->path());
}

Status EmptyCartNote(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kReadWrite);
  if (!file) return file.failure().code == platform::failure::kFileNotFound ? Status::Ok()
                                                                           : file.failure();
  return platform::Truncate(*file, 0);
}

Result<SendingOrder> SendingPlace(const platform::FileHandle& file, std::string_view orderFileName,
                                  int64_t offset, std::string_view text) {
  struct stat st {};
  if (fstat(file.fd(), &st) != 0) return platform::FailureFromErrno(errno, "stat", file.path());
  SendingOrder s;
  s.orderFileName = std::string(orderFileName);
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  s.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  s.offset = offset;
  s.length = static_cast<int64_t>(text.size());
  s.hash = Hash(text);
  s.headLength = std::min<int64_t>(s.length, kPage - offset % kPage);
  s.headHash = Hash(text.substr(0, static_cast<size_t>(s.headLength)));
  s.beforeLength = std::min<int64_t>(offset, kBefore);
  Result<std::optional<uint64_t>> before = HashAt(file, offset - s.beforeLength, s.beforeLength);
  if (!before) return before.failure();
  s.beforeHash = before->value_or(0);
  return s;
}

Result<SentFinding> FindSentOrder(const DosPath& storeOrderFile, const SendingOrder& s,
                                  const platform::LockWait& wait) {
  Result<platform::FileHandle> file =
      platform::OpenExisting(storeOrderFile, platform::Access::kReadWrite);
  if (!file) {
    if (file.failure().code != platform::failure::kFileNotFound) return file.failure();
    return SentFinding{Sent::kUnknown, "the store order file was taken away since"};
  }
  Result<platform::WholeFileLock> lock = platform::WholeFileLock::Acquire(*file, wait);
  if (!lock) return lock.failure();
  struct stat st {};
  if (fstat(file->fd(), &st) != 0) return platform::FailureFromErrno(errno, "stat", file->path());
  if (static_cast<uint64_t>(st.st_dev) != s.device || static_cast<uint64_t>(st.st_ino) != s.inode)
    return SentFinding{Sent::kUnknown, "the store order file was replaced since"};
  const int64_t length = static_cast<int64_t>(st.st_size);
  const bool untouched = st.st_mtim.tv_sec == s.modifiedSeconds &&
                         st.st_mtim.tv_nsec == s.modifiedNanoseconds && length == s.offset;
  if (untouched) return SentFinding{Sent::kNo, "the order was never written"};

  Result<std::optional<uint64_t>> whole = HashAt(*file, s.offset, s.length);
  if (!whole) return whole.failure();
  if (*whole == s.hash) return SentFinding{Sent::kYes, ""};
  Result<std::optional<uint64_t>> head = HashAt(*file, s.offset, s.headLength);
  if (!head) return head.failure();
  Result<std::optional<uint64_t>> before = HashAt(*file, s.offset - s.beforeLength, s.beforeLength);
  if (!before) return before.failure();
  // The orders before it are still there: the file was not emptied and filled again meanwhile.
  // (An order at the very start has none, and that cannot be told.)
  const bool sameOrdersBefore = s.offset > 0 && *before == s.beforeHash;
  if (*head == s.headHash && s.headLength < s.length) {
    // The first piece is there and the rest is not: a write cut short.
    if (length < s.offset + s.length && (s.offset == 0 || sameOrdersBefore)) {
      if (Status cut = platform::Truncate(*file, s.offset); !cut) return cut.failure();
      return SentFinding{Sent::kNo, "the order was cut short by the kill and is cut off"};
    }
    return SentFinding{Sent::kUnknown, "a piece of the order stays at byte " +
                                           std::to_string(s.offset) + ", other orders after it"};
  }
  if (sameOrdersBefore && length >= s.offset) {
    return SentFinding{Sent::kNo, "the order was never written (others came after)"};
  }
  return SentFinding{Sent::kUnknown, "the store order file was emptied or rewritten since"};
}

}  // namespace malldata
