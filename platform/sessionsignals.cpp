#include "platform/sessionsignals.h"

#include <signal.h>

namespace platform {
namespace {

volatile sig_atomic_t gEndSignal = 0;

void NoteEndSignal(int signal) { gEndSignal = signal; }

void NoteHangUp(int) {}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in poll() or a blocked write returns at once and looks at the line.
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchSessionEndSignals() {
  Install(SIGHUP, NoteHangUp);
  Install(SIGTERM, NoteEndSignal);
  Install(SIGINT, NoteEndSignal);
}

int SessionEndSignal() { return gEndSignal; }

void ClearSessionEndSignal() { gEndSignal = 0; }

}  // namespace platform
