// Received order files: what another BBS sends as "<store code>.ORD" is appended only when it is
// order blocks (text that begins with an order's 0x01 line) within STOREVIA_ORDER_LIMIT. The file
// is read as a stream, a piece at a time, with every line ended by CR LF as it is appended, and
// checked on the way, so a file of any size costs the same memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "malldata/lineends.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace postrel {

// The longest line an order file may hold; the form's longest is about a hundred bytes.
inline constexpr size_t kMaxOrderLineBytes = 1024;

// What a file that is not a regular file is, in words: "a folder", "a FIFO", ...
std::string KindOfFile(mode_t mode);

// Opens a file of the inbound folder for reading without ever waiting: a FIFO, a folder or a
// device there is failure 75 saying what it is, and a FIFO never holds the run waiting for a
// writer. A symbolic link is not followed (failure 75 too).
platform::Result<platform::FileHandle> OpenReceivedFile(const platform::DosPath& path);

// The text of a received order file from its first byte: pieces with CR LF line ends, checked as
// they go. A file is order blocks when it begins with the 0x01 line, holds no NUL byte, has no
// line longer than kMaxOrderLineBytes, and every line that begins with 0x01 is that byte alone
// (the order start line of the form). An empty file is no orders.
class ReceivedOrderText {
 public:
  explicit ReceivedOrderText(const platform::FileHandle& file, size_t pieceSize = 64 * 1024)
      : file_(file), pieceSize_(pieceSize) {}

  // The next piece; empty at the end of the file, and from the piece on that shows the file is
  // not order blocks (refusal() says why; nothing of that piece is given out).
  platform::Result<std::string> Next();
  const std::optional<std::string>& refusal() const { return refusal_; }
  // The orders begun so far.
  int64_t orders() const { return orders_; }

 private:
  // Checks a piece of the converted text, counting its lines and orders.
  void Check(std::string_view piece);
  void Refuse(const std::string& why);

  const platform::FileHandle& file_;
  size_t pieceSize_;
  int64_t readAt_ = 0;
  bool atEnd_ = false;
  malldata::LineEnds ends_;
  std::optional<std::string> refusal_;
  int64_t orders_ = 0;
  int64_t line_ = 1;             // the line being read, from 1
  size_t lineBytes_ = 0;         // its bytes so far, CR LF aside
  bool orderStartLine_ = false;  // it began with 0x01
  bool begun_ = false;           // a byte of the text has been seen
};

// What one reading of the whole file found: the orders and the length of the text as appended, or
// why it is not taken (its size over `limit`, or not order blocks), in words for the sysop.
struct OrderFileCheck {
  std::optional<std::string> refusal;
  int64_t orders = 0;
  int64_t textLength = 0;
};
platform::Result<OrderFileCheck> CheckReceivedOrders(const platform::FileHandle& file,
                                                     uint64_t limit);

}  // namespace postrel
