// Clearing to the end of a row on both screens.
#include "door/portico/clreol.h"

#include <cstdint>
#include <string>

#include "door/portico/display.h"
#include "door/portico/sessionstate.h"
#include "platform/localconsole.h"

namespace portico {

void ClearToEol(Session& session, int row, int col, int bg) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  const std::string clear = AnsiColour(session, 15, bg) + "\x1b[0K";
  auto& state = session.state;
  if (state.localDisplay) {
    // No line end after the clear: on row 23 it would scroll the local window away from what
    // the caller sees, and the cursor goes back to row, col below anyway.
    session.console().MoveCursor(row, col);
    session.console().Write(clear);
  }
  if (!state.localMode) {
    // The caller's cursor only; the local one is placed already.
    PutText(session, "", {.fg = 0, .row = row, .col = col, .side = Side::kCallerOnly});
    SendToCaller(session, clear);
  }
  state.cursorRow = static_cast<int16_t>(row);
  state.cursorCol = static_cast<int16_t>(col);
  session.console().MoveCursor(row, col);
}

}  // namespace portico
