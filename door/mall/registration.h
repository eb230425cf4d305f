// Store registration mode ("shopdoor ADD"): a local dialogue at the sysop's console that writes a
// new store's registry file. No session is started and nothing goes to a caller.
#pragma once

#include <optional>
#include <string>

#include "door/portico/session.h"

namespace mall {

// Runs the nine screens on the session's local console and writes "<code>.INF" into the mall
// directory. Returns the program's exit code; `outcome`, when given, receives the closing lines
// (for the sysop's terminal once the local screen is given back).
int RunRegistration(portico::Session& session, std::string* outcome = nullptr);

// One line typed on the local keyboard, echoed, Backspace taking back a character; nothing when
// the console has no keyboard left to read.
std::optional<std::string> ReadLocalLine(portico::Session& session);

}  // namespace mall
