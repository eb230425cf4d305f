// Gives the terminal back when an offline program is ended by a signal (SIGINT, SIGTERM,
// SIGHUP): its modes as they were at the start, the mouse reporting off, the cursor shown and
// the normal screen back, and then the signal's own ending.
#pragma once

namespace toolkit {

// Keeps the terminal's modes as they are now and installs the handlers; call it before the
// screen opens. Uninstall puts the default handlers back.
class TerminalGuard {
 public:
  TerminalGuard();
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
};

}  // namespace toolkit
