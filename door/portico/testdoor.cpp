// portico_testdoor: a small door on the framework for the end-to-end tests and the timings. It
// starts a session, asks the caller's name, echoes a free line and leaves through EndSession.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/portico/boxit.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "platform/clock.h"
#include "platform/localconsole.h"
#include "platform/processes.h"

namespace {

constexpr const char* kUsage = "usage: portico_testdoor <configuration file> [/FD] [/<irq>] | LOCAL";

void RunDoor(portico::Session& session) {
  using namespace portico;
  StartSession(session);
  DetectGraphics(session);
  ClearScreen(session, 0);
  DrawBox(session, 2, 10, 8, 70, 2, 11, 1, 15, 1, 32, 0, "Portico Test Door", 14, 4);
  PutText(session, "Welcome, ^" + session.caller.firstName + "^!", 15, 1, 0, 0, 4, 0, 0, 1, 0, 1);
  PutText(session, "This door shows what the framework does.", 7, 1, 0, 0, 6, 0, 0, 1, 0, 0);
  PutText(session, "", 15, 0, 0, 0, 11, 1, 0, 0, 0, 0);
  SayLine(session, "What is your ~name~? ", 11, true);
  AskField(session, 20);
  if (session.state.lastInput == "-1") EndSession(session, 'Y');
  SayLine(session, "Hello, `" + session.state.lastInput + "`.", 15);
  for (;;) {
    SayLine(session, "Type a line (Enter alone to go on):", 14);
    ReadInput(session, 0, 0, 10, 0, 0, "", 11, 0, 0, 0, 1);
    if (session.state.lastInput.empty() || session.state.lastInput == "-1") break;
    SayLine(session, "You typed: " + session.state.lastInput, 7);
  }
  SayLine(session, "(Q)uit or (C)ontinue? ", 14, true);
  ReadInput(session, 1, 180, 0, 0, 1, "", 0, 0, 0, 0, 1);
  EndSession(session, 'Y');
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::printf("%s\nA test door of the Storevia door framework.\n", kUsage);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("portico_testdoor .90\n");
    return 0;
  }
  if (arguments.empty()) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }

  platform::RealClock clock;
  platform::RealProcesses processes;
  const platform::Settings settings = platform::ReadSettings();
  const int callerLineFd = settings.comm == "stdio" ? STDOUT_FILENO : -1;
  platform::LocalConsole console(platform::OpenTerminalMirror(callerLineFd));
  portico::Session session(
      portico::Machine{&clock, nullptr, &console, &processes, arguments, {}, settings});
  session.state.doorTitle = "Portico Test Door ";
  session.state.doorVersion = ".90";
  try {
    RunDoor(session);
  } catch (const portico::SessionEnded& ended) {
    return ended.exitCode;
  }
  return 0;
}
