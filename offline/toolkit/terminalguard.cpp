/*
 * Saves the terminal modes, then installs one handler for three signals. The state is kept at file
 * level because the handler receives only the signal number.
 */
#include "offline/toolkit/terminalguard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace toolkit {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

termios savedModes;
bool modesSaved = false;

// Only async-signal-safe calls: write, tcsetattr, signal, raise.
void RestoreAndEnd(int signalNumber) {
  static const char kReset[] = "\033[?1003l\033[?1000l\033[0m\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  if (modesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  // The default action must be back before the raise, so that the signal ends the process instead
  // of running this handler again.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

TerminalGuard::TerminalGuard() {
  modesSaved = tcgetattr(STDIN_FILENO, &savedModes) == 0;
  struct sigaction action {};
  action.sa_handler = RestoreAndEnd;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

TerminalGuard::~TerminalGuard() {
  for (int s : kSignals) signal(s, SIG_DFL);
}

}  // namespace toolkit
