// The door's screen files: text screens with a paging prompt, ANSI screens sent as they are.
#pragma once

#include <string_view>

#include "door/portico/session.h"

namespace portico {

// Shows a text screen file: cursor-movement files in one piece, others line by line with a
// paging prompt every 21 lines. pause 1 = PressEnter at the end; clearFirst 1 = ClearScreen first.
void ShowTextFile(Session& session, std::string_view name, int pause, int clearFirst);
// Sends an ANSI screen file unchanged in 256-byte chunks; Q, X or a blank from the caller or
// any local key stops it after the current chunk. Other keys the caller types meanwhile are
// kept for the next input.
void ShowAnsiFile(Session& session, std::string_view name);

}  // namespace portico
