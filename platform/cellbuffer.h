// The PC text screen as cells: 80 x 25 (or any size) of a code page 437 character and a PC
// attribute (background * 16 + foreground, bit 7 blink). The door's local screen and the offline
// programs' screen both rest on it; tests read it back cell by cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

inline constexpr uint8_t MakeAttr(int fg, int bg, bool blink = false) {
  return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15) | (blink ? 0x80 : 0));
}

class CellBuffer {
 public:
  explicit CellBuffer(int rows = 25, int cols = 80)
      : rows_(rows), cols_(cols), cells_(rows * cols) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Rows and columns are 1-based, as on the PC screen. Out-of-range reads give a blank cell and
  // out-of-range writes are dropped.
  Cell At(int row, int col) const { return Inside(row, col) ? cells_[Index(row, col)] : Cell{}; }
  void Set(int row, int col, Cell cell) {
    if (Inside(row, col)) cells_[Index(row, col)] = cell;
  }
  void Fill(int top, int left, int bottom, int right, Cell cell) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, rows_);
    right = std::min(right, cols_);
    if (left > right || top > bottom) return;
    const auto width = static_cast<std::ptrdiff_t>(right - left + 1);
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index(top, left));
    std::fill(first, first + width, cell);
    for (int r = top + 1; r <= bottom; ++r)
      std::copy(first, first + width, cells_.begin() + static_cast<std::ptrdiff_t>(Index(r, left)));
  }
  // Characters of code page 437 in one attribute from (row, col) rightwards, as many as fit in
  // the row.
  void SetRun(int row, int col, std::string_view characters, uint8_t attr) {
    if (row < 1 || row > rows_ || col < 1 || col > cols_) return;
    const size_t count = std::min(characters.size(), static_cast<size_t>(cols_ - col + 1));
    Cell* at = &cells_[Index(row, col)];
    for (size_t i = 0; i < count; ++i) at[i] = Cell{static_cast<uint8_t>(characters[i]), attr};
  }
  void Clear(uint8_t attr = 0x07) { Fill(1, 1, rows_, cols_, Cell{' ', attr}); }
  // The characters of one row (code page 437 bytes), columns `from` to `to`.
  std::string RowText(int row, int from = 1, int to = -1) const {
    if (to < 0) to = cols_;
    std::string text;
    for (int c = from; c <= to; ++c) text.push_back(static_cast<char>(At(row, c).ch));
    return text;
  }
  // The same size and cells (the change count aside).
  bool operator==(const CellBuffer& other) const {
    return rows_ == other.rows_ && cols_ == other.cols_ && cells_ == other.cells_;
  }
  // Bumped on every change, so a renderer can skip an unchanged screen.
  uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

 private:
  bool Inside(int row, int col) const {
    return row >= 1 && row <= rows_ && col >= 1 && col <= cols_;
  }
  size_t Index(int row, int col) const {
    return static_cast<size_t>((row - 1) * cols_ + (col - 1));
  }

  int rows_;
  int cols_;
  std::vector<Cell> cells_;
  uint64_t generation_ = 0;
};

}  // namespace platform
