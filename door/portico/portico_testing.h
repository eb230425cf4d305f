// The one door on the test seams: a scripted clock, a headless local screen and recorded
// programs (TestSeams), and over them a whole session with a scripted caller line for the
// framework's tests (TestDoor). The mall's whole-session runs use the same seams.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/display.h"
#include "door/portico/session.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

namespace portico::testing {

using platform::testing::ScriptedClock;

// The machine's services a session takes, all test seams.
struct TestSeams {
  explicit TestSeams(platform::DateTime start) : clock(start) {}
  // The machine for a session on `port` with the door's command line `arguments`, in
  // `directory`, with `settings`.
  Machine MachineOn(platform::CommPort& port, std::vector<std::string> arguments,
                    std::string directory, platform::Settings settings = {}) {
    platform::PathResolver paths(settings.driveRoots);
    return Machine{.clock = clock,
                   .port = port,
                   .console = console,
                   .processes = processes,
                   .arguments = std::move(arguments),
                   .workingDirectory = std::move(directory),
                   .settings = std::move(settings),
                   .paths = std::move(paths)};
  }

  ScriptedClock clock;
  platform::LocalConsole console;
  platform::TestProcesses processes;
};

// A remote ANSI caller with colour by default, on a port that is open, in a mall directory of
// its own. Its drop file kind writes nothing back.
struct TestDoor : TestSeams {
  explicit TestDoor(platform::DateTime start = {1994, 3, 14, 21, 0, 0, 0})
      : TestSeams(start), session(MachineOn(port, {}, directory.path())) {
    auto& state = session.state;
    state.ansiOn = true;
    state.colorOn = true;
    state.started = true;
    state.localDisplay = true;
    state.doorStartMinute = static_cast<int16_t>(start.hour * 60 + start.minute);
    state.doorTitle = "Quillsoft's Storevia ";
    state.doorVersion = ".90";
    state.dropFileType = DropFileType::kDoor32Sys;
    auto& caller = session.caller;
    caller.fullName = "JOHN CALLER";
    caller.firstName = "JOHN";
    caller.connectSpeed = "38400";
    caller.timeAllowed = 60;
    caller.logonMinute = state.doorStartMinute;
    caller.logonTime = "21:00";
    caller.lastDateOn = "03-13-94";
    caller.bbsName = "The Mall BBS";
    port.Open({});
    port.EnableCarrierSignal(true);
    DrawStatusLine(session);  // the time figures, as StartSession leaves them
    port.TakeSent();
  }

  // Runs `body` and reports whether it ended the session.
  bool Ends(const std::function<void()>& body) {
    try {
      body();
    } catch (const SessionEnded& ended) {
      exitCode = ended.exitCode;
      return true;
    }
    return false;
  }
  std::string Row(int row) const { return console.cells().RowText(row); }

  platform::testing::TemporaryDirectory directory{"portico"};
  platform::TestCommPort port;
  Session session;
  int exitCode = -1;
};

}  // namespace portico::testing
