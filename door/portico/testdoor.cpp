// portico_testdoor: a small door on the framework for the end-to-end tests and the timings. It
// starts a session, asks the caller's name, echoes a free line and leaves through EndSession.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "door/portico/boxit.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/graphics.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/realmachine.h"
#include "door/portico/session.h"
#include "door/portico/sessionstate.h"
#include "platform/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: portico_testdoor <configuration file> [/FD] [/<irq>] | LOCAL";

// The session can end at a point below by throwing SessionEnded, which main catches around this
// call and turns into the exit code. ReadInput leaves its answer in session.state.lastInput, so an
// answer has to be used before the next read replaces it.
void RunDoor(portico::Session& session) {
  using namespace portico;
  StartSession(session);
  DetectGraphics(session);
  ClearScreen(session, 0);
  // The box spans rows 2 to 8, so the texts at rows 4 and 6 land inside it and repeat its fill
  // background 1; the name prompt starts at row 11, below the frame.
  DrawBox(session, {.top = 2, .left = 10, .bottom = 8, .right = 70},
          {.frame = BoxFrame::kDouble,
           .frameFg = 11,
           .frameBg = 1,
           .fillFg = 15,
           .fillBg = 1,
           .shadowBg = 0,
           .title = "Portico Test Door",
           .titleFg = 14,
           .titleBg = 4});
  PutText(session, "Welcome, ^" + session.caller.firstName + "^!",
          {.bg = 1, .row = 4, .centre = true, .markup = true});
  PutText(session, "This door shows what the framework does.",
          {.fg = 7, .bg = 1, .row = 6, .centre = true});
  PutText(session, "", {.row = 11, .col = 1});
  PutText(session, "What is your ~name~? ", {.fg = 11, .markup = true});
  ReadInput(session, {.maxLen = 20,
                      .timeout = 180,
                      .echoFg = 14,
                      .echoBg = 1,
                      .autoReturn = true,
                      .promptFg = 14,
                      .promptBg = 1,
                      .echo = true});
  // Tested before the greeting so that "-1" is not taken for a name; an empty name passes and is
  // greeted.
  if (session.state.lastInput == "-1") EndSession(session, 'Y');
  PutText(session, "Hello, `" + session.state.lastInput + "`.", {.lineFeed = true, .markup = true});
  for (;;) {
    PutText(session,
            "Type a line (Enter alone to go on):", {.fg = 14, .lineFeed = true, .markup = true});
    ReadInput(session, {.echoFg = 10, .promptFg = 11, .echo = true});
    // Here "-1" only leaves the loop, as an empty line does, and the closing prompt still follows.
    if (session.state.lastInput.empty() || session.state.lastInput == "-1") break;
    PutText(session, "You typed: " + session.state.lastInput,
            {.fg = 7, .lineFeed = true, .markup = true});
  }
  PutText(session, "(Q)uit or (C)ontinue? ", {.fg = 14, .markup = true});
  ReadInput(session, {.maxLen = 1, .timeout = 180, .autoReturn = true, .echo = true});
  EndSession(session, 'Y');
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Recognised only as the sole argument and answered before the settings are read; beside other
  // arguments it is passed on to RealMachine.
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

  const platform::Settings settings = platform::ReadSettings();
  // Any setting other than "stdio" gives -1, which is no valid descriptor.
  const int callerLineFd = settings.comm == "stdio" ? STDOUT_FILENO : -1;
  portico::RealMachine real(arguments, settings, portico::LocalScreen::kMirrored, callerLineFd);
  // Built on the machine that real holds and declared after it, so the session is destroyed first.
  portico::Session session(real.machine());
  session.state.doorTitle = "Portico Test Door ";
  session.state.doorVersion = ".90";
  try {
    RunDoor(session);
  } catch (const portico::SessionEnded& ended) {
    return ended.exitCode;
  }
  // Reached only when RunDoor returns without throwing.
  return 0;
}
