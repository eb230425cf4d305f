// What a screen update costs on the curses terminal: bytes sent and time per drawing, when
// nothing changed, when one row changed and when every row changed.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/cellbuffer.h"
#include "platform/cursesterminal.h"
#include "platform/descriptor_testing.h"
#include "platform/terminal_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

// Reads away what the terminal was sent, so the pty never fills; returns the byte count.
size_t Discard(int fd) {
  size_t total = 0;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(got);
  return total;
}

// `changedRows` rows of the screen get new text before each drawing.
void BM_DrawScreen(benchmark::State& state) {
  const int changedRows = static_cast<int>(state.range(0));
  TerminalPty pty;
  if (!pty.Open(25, 80)) {
    state.SkipWithError("no pty");
    return;
  }
  std::unique_ptr<CursesTerminal> terminal =
      CursesTerminal::Open(pty.slave(), pty.slave(), "xterm");
  if (!terminal) {
    state.SkipWithError("no terminal");
    return;
  }
  fcntl(pty.master(), F_SETFL, O_NONBLOCK);
  CellBuffer cells;
  terminal->Draw(cells, 1, 1, false);
  Discard(pty.master());
  size_t bytes = 0;
  uint8_t fill = 'a';
  for (auto _ : state) {
    fill = fill == 'z' ? 'a' : static_cast<uint8_t>(fill + 1);
    for (int row = 1; row <= changedRows; ++row)
      for (int col = 1; col <= 80; ++col) cells.Set(row, col, Cell{fill, MakeAttr(14, 1)});
    terminal->Draw(cells, 1, 1, false);
    bytes += Discard(pty.master());
  }
  state.counters["bytes_per_drawing"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DrawScreen)->Arg(0)->Arg(1)->Arg(25)->UseRealTime();

}  // namespace
}  // namespace platform
