#include "offline/ownerkit/orderpages.h"

namespace ownerkit {

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr int kOrderMark = 0x01;

}  // namespace

platform::Result<OrderPages> OrderPages::Open(const platform::DosPath& path) {
  platform::Result<platform::FileHandle> file =
      platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  // A folder opens for reading; its first read fails.
  platform::Result<std::string> first = platform::ReadAt(*file, 0, 1);
  if (!first) return first.failure();
  return OrderPages(std::move(*file));
}

platform::Result<int> OrderPages::ByteAt(int64_t offset) {
  if (pieceOffset_ < 0 || offset < pieceOffset_ ||
      offset >= pieceOffset_ + static_cast<int64_t>(piece_.size())) {
    platform::Result<std::string> piece = platform::ReadAt(file_, offset, kPiece);
    if (!piece) return piece.failure();
    piece_ = std::move(*piece);
    pieceOffset_ = offset;
    if (piece_.empty()) return -1;
  }
  return static_cast<uint8_t>(piece_[static_cast<size_t>(offset - pieceOffset_)]);
}

platform::Result<PagePlace> OrderPages::First() {
  platform::Result<int> first = ByteAt(0);
  if (!first) return first.failure();
  return PagePlace{0, true, *first == kOrderMark ? 1 : 0, 1};
}

platform::Result<OrderPage> OrderPages::PageAt(const PagePlace& place) {
  OrderPage page;
  page.place = place;
  std::string row;
  bool rowOpen = false;  // a row is being filled (a line, or the part of one, begun)
  int64_t at = place.offset;
  bool atLineStart = place.atLineStart;
  // What follows the page, once its rows are full or the file or the order ends there.
  auto endPage = [&](bool lineStart) -> platform::Result<OrderPage> {
    platform::Result<int> next = ByteAt(at);
    if (!next) return next.failure();
    page.endOfFile = *next < 0;
    const bool newOrder = lineStart && *next == kOrderMark;
    page.lastOfOrder = page.endOfFile || newOrder;
    page.next = newOrder ? PagePlace{at, true, place.order + 1, 1}
                         : PagePlace{at, lineStart, place.order, place.pageOfOrder + 1};
    return page;
  };
  for (;;) {
    platform::Result<int> byte = ByteAt(at);
    if (!byte) return byte.failure();
    if (*byte < 0) {
      if (rowOpen) page.rows.push_back(row);
      return endPage(true);
    }
    // Another order begins: it has a page of its own.
    if (atLineStart && *byte == kOrderMark && at != place.offset) return endPage(true);
    if (*byte == '\r' || *byte == '\n') {
      ++at;
      if (*byte == '\r') {
        platform::Result<int> lf = ByteAt(at);
        if (!lf) return lf.failure();
        if (*lf == '\n') ++at;
      }
      page.rows.push_back(row);
      row.clear();
      rowOpen = false;
      atLineStart = true;
      if (static_cast<int>(page.rows.size()) == kPageRows) return endPage(true);
      continue;
    }
    if (row.size() == kPageColumns) {
      // The line goes on in the next row.
      page.rows.push_back(row);
      row.clear();
      if (static_cast<int>(page.rows.size()) == kPageRows) return endPage(false);
    }
    row.push_back(static_cast<char>(*byte));
    rowOpen = true;
    atLineStart = false;
    ++at;
  }
}

}  // namespace ownerkit
