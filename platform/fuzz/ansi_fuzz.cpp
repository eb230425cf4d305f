// Fuzzes the local screen's ANSI interpreter with store texts and screen files from other BBSes.
// The first byte splits the rest into writes of that many bytes (a sequence split across writes is
// completed by the next one). Besides the sanitizers it checks that the cursor stays inside the
// output window, that the status line rows never change while output is kept to the caller's
// rows, and that the cells are the same whether the bytes came in one write or in pieces.
#include <cstddef>
#include <cstdint>

#include "platform/fuzz_testing.h"
#include "platform/localconsole.h"

namespace platform {
namespace {

void FillStatusRows(LocalConsole& console) {
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      console.cells().Set(row, col, Cell{static_cast<uint8_t>('A' + col % 26), 0x1E});
    }
  }
}

bool SameCells(const CellBuffer& a, const CellBuffer& b) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (!(a.At(row, col) == b.At(row, col))) return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  if (size == 0) return 0;
  const size_t piece = data[0] == 0 ? 1 : data[0];
  const std::string_view text = FuzzBytes(data + 1, size - 1);

  LocalConsole whole;
  FillStatusRows(whole);
  const CellBuffer before = whole.cells();
  whole.Write(text);

  LocalConsole pieces;
  FillStatusRows(pieces);
  for (size_t at = 0; at < text.size(); at += piece) {
    pieces.Write(text.substr(at, piece));
    FuzzCheck(pieces.cursorRow() >= 1 && pieces.cursorRow() <= 23);
    FuzzCheck(pieces.cursorCol() >= 1 && pieces.cursorCol() <= 80);
  }
  FuzzCheck(SameCells(whole.cells(), pieces.cells()));
  FuzzCheck(whole.cursorRow() == pieces.cursorRow() && whole.cursorCol() == pieces.cursorCol());
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      FuzzCheck(whole.cells().At(row, col) == before.At(row, col));
    }
  }

  // The whole screen as the window: the cursor stays on it.
  LocalConsole full;
  full.RestrictToCallerRows(false);
  full.Write(text);
  FuzzCheck(full.cursorRow() >= 1 && full.cursorRow() <= 25);
  FuzzCheck(full.cursorCol() >= 1 && full.cursorCol() <= 80);
  return 0;
}
