// door32door: the smallest door built on the framework, for the DOOR32.SYS session test. It
// greets the caller named by the drop file, asks one line, says it back and ends the session.
#include <cstdio>
#include <string>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/realmachine.h"
#include "door/portico/session.h"
#include "door/portico/sessionstate.h"
#include "platform/settings.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() != 1 || arguments[0].rfind("--", 0) == 0) {
    std::fprintf(stderr, "usage: door32door CONFIG-FILE\n");
    return 2;
  }
  portico::RealMachine real(arguments, platform::ReadSettings(), portico::LocalScreen::kHeadless);
  portico::Session session(real.machine());
  session.state.doorTitle = "Door32 Test ";
  session.state.doorVersion = ".90";
  try {
    portico::StartSession(session);
    portico::PutText(session,
                     "Hello " + session.caller.fullName + " on node " +
                         std::to_string(session.caller.nodeNumber),
                     {.lineFeed = true});
    portico::ReadInput(session, {.maxLen = 20,
                                 .timeout = 30,
                                 .echoFg = 14,
                                 .echoBg = 1,
                                 .prompt = "Your word? ",
                                 .promptFg = 11,
                                 .echo = true});
    portico::NewLines(session, 1);
    portico::PutText(session, "You said " + session.state.lastInput, {.lineFeed = true});
    portico::EndSession(session, 'Y');
  } catch (const portico::SessionEnded& ended) {
    return ended.exitCode;
  }
}
