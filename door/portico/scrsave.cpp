// Screen copies: the local cells saved as they are, redrawn on both screens run by run.
#include "door/portico/scrsave.h"

#include <string>

#include "door/portico/display.h"
#include "platform/localconsole.h"

namespace portico {

void SaveScreen(Session& session, ScreenBuffer& buffer) { buffer = session.console().cells(); }

void RestoreScreen(Session& session, const ScreenBuffer& buffer) {
  ClearScreen(session, 0);
  for (int row = 1; row <= 23; ++row) {
    std::string run;
    int runAttr = -1;
    auto write = [&](const std::string& text, int attr, bool lineFeed) {
      PutText(session, text,
              {.fg = attr & 0x0F,
               .bg = (attr >> 4) & 0x07,
               .blink = (attr & 0x80) != 0,
               .lineFeed = lineFeed});
    };
    for (int col = 1; col <= 80; ++col) {
      const platform::Cell cell = buffer.At(row, col);
      if (runAttr >= 0 && cell.attr != runAttr) {
        write(run, runAttr, false);
        run.clear();
      }
      run.push_back(static_cast<char>(cell.ch));
      runAttr = cell.attr;
    }
    write(run, runAttr, row <= 22);
  }
}

}  // namespace portico
