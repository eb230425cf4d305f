#include "offline/toolkit/terminalguard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace toolkit {

namespace {

// Every signal whose default action ends the program. SIGKILL and SIGSTOP cannot be caught;
// SIGTSTP and SIGCONT stop and continue, which curses handles itself.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                            SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                            SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

termios savedModes;
bool modesSaved = false;

// Only async-signal-safe calls: write, tcsetattr, signal, raise. The mouse modes curses or the
// screen may have asked for go off, then the keypad mode, the colours, the hidden cursor and the
// alternate screen.
void RestoreAndEnd(int signalNumber) {
  static const char kReset[] =
      "\033[?1003l\033[?1002l\033[?1000l\033[?1006l\033[?1015l"
      "\033[?1l\033>\033[0m\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
  if (modesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  signal(signalNumber, SIG_DFL);
  // A fault raised here stays blocked until the handler returns; the faulting instruction then
  // runs again and ends the program the default way.
  raise(signalNumber);
}

}  // namespace

TerminalGuard::TerminalGuard() {
  modesSaved = tcgetattr(STDIN_FILENO, &savedModes) == 0;
  struct sigaction action {};
  action.sa_handler = RestoreAndEnd;
  sigemptyset(&action.sa_mask);
  // One ending at a time: another signal waits until the terminal is back.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    struct sigaction before {};
    // A signal ignored when the program started (nohup) stays ignored.
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

TerminalGuard::~TerminalGuard() {
  for (int s : kSignals) {
    struct sigaction now {};
    if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == RestoreAndEnd) signal(s, SIG_DFL);
  }
}

}  // namespace toolkit
