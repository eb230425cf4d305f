#include "netmail/postrel/orderfilecheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace postrel {

std::string KindOfFile(mode_t mode) {
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something else";
}

platform::Result<platform::FileHandle> OpenReceivedFile(const platform::DosPath& path) {
  const std::string onDisk = platform::FindExisting(path).value_or(path.Resolve());
  const int fd = ::open(onDisk.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) {
      return platform::Failure{platform::failure::kPathFileAccessError,
                               path.written() + " is a symbolic link, not a file"};
    }
    return platform::FailureFromErrno(errno, "open", path.written());
  }
  platform::FileHandle file(fd, onDisk);
  struct stat st;
  if (::fstat(fd, &st) != 0) return platform::FailureFromErrno(errno, "stat", path.written());
  if (!S_ISREG(st.st_mode)) {
    return platform::Failure{platform::failure::kPathFileAccessError,
                             path.written() + " is " + KindOfFile(st.st_mode) + ", not a file"};
  }
  return file;
}

void ReceivedOrderText::Refuse(const std::string& why) {
  if (!refusal_) refusal_ = "it is not order blocks: " + why;
}

void ReceivedOrderText::Check(std::string_view piece) {
  for (const char c : piece) {
    if (refusal_) return;
    if (!begun_) {
      begun_ = true;
      if (c != '\x01') {
        Refuse("it does not begin with an order's 0x01 line");
        return;
      }
    }
    if (c == '\r') continue;  // always followed by its LF here
    if (c == '\n') {
      ++line_;
      lineBytes_ = 0;
      orderStartLine_ = false;
      continue;
    }
    if (c == '\0') {
      Refuse("line " + std::to_string(line_) + " holds a NUL byte");
      return;
    }
    if (lineBytes_ == 0 && c == '\x01') {
      orderStartLine_ = true;
      ++orders_;
    } else if (orderStartLine_) {
      Refuse("line " + std::to_string(line_) +
             " begins with 0x01 and goes on; an order begins with a line of that byte alone");
      return;
    }
    if (++lineBytes_ > kMaxOrderLineBytes) {
      Refuse("line " + std::to_string(line_) + " is longer than " +
             std::to_string(kMaxOrderLineBytes) + " bytes");
      return;
    }
  }
}

platform::Result<std::string> ReceivedOrderText::Next() {
  while (!atEnd_ && !refusal_) {
    platform::Result<std::string> raw = platform::ReadAt(file_, readAt_, pieceSize_);
    if (!raw) return raw.failure();
    readAt_ += static_cast<int64_t>(raw->size());
    std::string text = ends_.Next(*raw);
    if (raw->size() < pieceSize_) {
      atEnd_ = true;
      text += ends_.Finish();
    }
    Check(text);
    if (refusal_) return std::string();
    if (!text.empty()) return text;
  }
  return std::string();
}

platform::Result<OrderFileCheck> CheckReceivedOrders(const platform::FileHandle& file,
                                                     uint64_t limit) {
  OrderFileCheck check;
  platform::Result<int64_t> length = platform::FileLength(file);
  if (!length) return length.failure();
  if (static_cast<uint64_t>(*length) > limit) {
    check.refusal = "it is " + std::to_string(*length) + " bytes, more than the limit of " +
                    std::to_string(limit) + " bytes (STOREVIA_ORDER_LIMIT)";
    return check;
  }
  ReceivedOrderText text(file);
  for (;;) {
    platform::Result<std::string> piece = text.Next();
    if (!piece) return piece.failure();
    if (piece->empty()) break;
    check.textLength += static_cast<int64_t>(piece->size());
  }
  check.refusal = text.refusal();
  check.orders = text.orders();
  return check;
}

}  // namespace postrel
