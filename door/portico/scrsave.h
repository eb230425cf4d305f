// A copy of the local screen that can be redrawn on both screens later (around the shell and chat).
#pragma once

#include "door/portico/session.h"
#include "platform/cellbuffer.h"

namespace portico {

using ScreenBuffer = platform::CellBuffer;

// Copies the 80 x 25 cells of the local screen.
void SaveScreen(Session& session, ScreenBuffer& buffer);
// Clears both screens and redraws rows 1-23 of the buffer, colour run by colour run.
void RestoreScreen(Session& session, const ScreenBuffer& buffer);

}  // namespace portico
