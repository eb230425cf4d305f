#include "platform/terminalrestore.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {

namespace {

termios savedModes;
volatile sig_atomic_t haveSavedModes = 0;

// Mouse reporting off, plain colours, the cursor shown, the normal screen back.
constexpr char kReset[] = "\033[?1003l\033[?1000l\033[0m\033[?25h\033[?1049l\r\n";

void GiveBack(int signalNumber) {
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  // The handler was reset to the default on entry: the signal now ends the program.
  raise(signalNumber);
}

}  // namespace

void RestoreTerminalOnSignals() {
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedModes) == 0) haveSavedModes = 1;
  struct sigaction action {};
  action.sa_handler = GiveBack;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace platform
