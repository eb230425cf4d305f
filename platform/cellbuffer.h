// The PC text screen as cells: 80 x 25 (or any size) of a code page 437 character and a PC
// attribute (background * 16 + foreground, bit 7 blink). The door's local screen and the offline
// programs' screen both rest on it; tests read it back cell by cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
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
    if (left > right) return;
    for (int r = top; r <= bottom; ++r) {
      const auto row = cells_.begin() + static_cast<std::ptrdiff_t>(Index(r, left));
      std::fill(row, row + (right - left + 1), cell);
    }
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
