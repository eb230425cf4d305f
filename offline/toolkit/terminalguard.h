// Gives the terminal back however an offline program ends: on a signal that ends it (hang-up,
// interrupt, terminate, quit, abort, the user signals, the timers and limits) and on a crash
// (a bad address, an illegal instruction, an arithmetic fault) the terminal gets its modes as
// they were at the start, the mouse reporting and the keypad mode off, the cursor shown and the
// normal screen back, and then the signal has its own ending (a core dump where it makes one).
#pragma once

namespace toolkit {

// Keeps the terminal's modes as they are now and installs the handlers; call it before the
// screen opens. Going, it puts the default handlers back.
class TerminalGuard {
 public:
  TerminalGuard();
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
};

}  // namespace toolkit
