// Gives the terminal back when a program on the text screen is ended by a signal: the modes
// saved at start are put back and mouse reporting, colours, cursor and alternate screen reset,
// by async-signal-safe calls only; the signal then ends the program as it would have.
#pragma once

namespace platform {

// Saves the modes of standard input (when it is a terminal) and installs the handlers of the
// signals that end a program (hang-up, interrupt, quit, terminate, and the crash signals).
// Call it before the screen opens; a normal end still closes the screen itself.
void RestoreTerminalOnSignals();

}  // namespace platform
