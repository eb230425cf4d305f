// Lock waits of the offline programs: bounded by the STOREVIA_LOCK_SECONDS limit, and while one
// lasts the bottom row says what the program waits for, so it never looks stuck.
#pragma once

#include "platform/filelock.h"
#include "platform/textscreen.h"

namespace toolkit {

// A wait on the screen's clock that gives up after `limitSeconds`; after its first second it
// writes a line on row 25 (once) and shows it.
platform::LockWait ScreenLockWait(platform::TextScreen& screen, int limitSeconds);

}  // namespace toolkit
