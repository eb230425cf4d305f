// The pages of the order viewer: a store order file of any size read a piece at a time from
// wherever a page begins and laid out in rows of 80 columns, 22 rows a page. Every order (from a
// line opening with the byte 0x01) begins on a page of its own; a line longer than a row goes on
// in the rows below it. Memory stays the same whatever the size of the file or of a line in it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs.h"
#include "platform/status.h"

namespace ownerkit {

inline constexpr int kPageRows = 22;
inline constexpr int kPageColumns = 80;

// Where a page begins.
struct PagePlace {
  int64_t offset = 0;       // the byte its first row begins with
  bool atLineStart = true;  // false for a page that begins inside a long line
  int64_t order = 0;        // its order's number, from 1; 0 for text before the first order
  int64_t pageOfOrder = 1;  // its number among its order's pages
  bool operator==(const PagePlace&) const = default;
};

struct OrderPage {
  PagePlace place;
  std::vector<std::string> rows;  // at most kPageRows, each at most kPageColumns bytes
  PagePlace next;                 // where the page after it begins
  bool lastOfOrder = false;       // the next page begins another order, or the file ends
  bool endOfFile = false;         // no page follows
};

// An open order file, read through a buffer of one piece.
class OrderPages {
 public:
  static platform::Result<OrderPages> Open(const platform::DosPath& path);
  // The first page's place: order 1 when the file begins with an order.
  platform::Result<PagePlace> First();
  platform::Result<OrderPage> PageAt(const PagePlace& place);

 private:
  explicit OrderPages(platform::FileHandle file) : file_(std::move(file)) {}
  // The byte at `offset`, or -1 at the end of the file.
  platform::Result<int> ByteAt(int64_t offset);

  platform::FileHandle file_;
  std::string piece_;
  int64_t pieceOffset_ = -1;
};

}  // namespace ownerkit
