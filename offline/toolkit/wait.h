// WAIT: a timed pause that the Escape key cuts short.
#pragma once

#include "platform/textscreen.h"

namespace toolkit {

// Waits `seconds` (0 or less, or above 86399, count as 1 second), also across midnight. Other
// keys typed meanwhile are read and dropped; Escape ends the wait at once with status -1.
// Sleeps between polls, never spins.
void WAIT(platform::TextScreen& screen, float seconds, int& status);

}  // namespace toolkit
