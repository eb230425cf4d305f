// The sysop's keys on the local keyboard: time and level, flags, key legend, local display, the
// command shell and the chat with the caller.
#pragma once

#include "door/portico/session.h"

namespace portico {

// Serves one sysop key from the local keyboard (PC key code). Returns true when the key ends the
// running input (arrow words in arrow-key mode, Escape in a chat); lastInput is then set.
bool SysopKey(Session& session, int keyCode);
// F10: the chat with the caller; its minutes are given back to the caller.
void SysopChat(Session& session);
// F5: the sysop's command shell (STOREVIA_SHELL, else $SHELL, else /bin/sh) with the console
// given back to the terminal while it runs.
void SysopShell(Session& session);
// F9: switches the local display off or back on.
void ToggleLocalDisplay(Session& session);

}  // namespace portico
