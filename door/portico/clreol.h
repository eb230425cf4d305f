// Clearing the rest of a row on both screens (always an ANSI sequence: for ANSI callers).
#pragma once

#include "door/portico/session.h"

namespace portico {

// Blanks row from col to its end in background bg and leaves the cursor at row, col. Rows 1-23,
// columns 1-80; other values do nothing.
void ClearToEol(Session& session, int row, int col, int bg);

}  // namespace portico
