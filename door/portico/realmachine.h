// The real services a door program runs on, in one place for the program entries: the system
// clock, the sysop's local screen and real programs, and the signals that end a session.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "door/portico/session.h"
#include "platform/clock.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/sessionsignals.h"
#include "platform/settings.h"

namespace portico {

// How the local screen is kept.
enum class LocalScreen {
  kMirrored,  // on the sysop's terminal when there is one
  kHeadless,  // only in cells (a door with no sysop's screen of its own)
};

class RealMachine {
 public:
  // `arguments`: the door's command line after the program name; `settings`: the run's, read at
  // the start of main. `callerLineFd`: the caller's line when it is the terminal's standard
  // output (a native door on the BBS's pty), kept away from the mirror; -1 otherwise.
  RealMachine(std::vector<std::string> arguments, platform::Settings settings,
              LocalScreen localScreen = LocalScreen::kMirrored, int callerLineFd = -1)
      : console_(localScreen == LocalScreen::kMirrored ? platform::OpenTerminalMirror(callerLineFd)
                                                       : nullptr),
        arguments_(std::move(arguments)),
        settings_(std::move(settings)),
        paths_(settings_.driveRoots) {
    // After the local screen has taken the terminal, so these handlers are the door's.
    platform::CatchSessionEndSignals();
  }
  RealMachine(const RealMachine&) = delete;
  RealMachine& operator=(const RealMachine&) = delete;

  // The machine for a session; the caller's line is chosen at start-up, the door runs in the
  // current directory. The services live as long as this object.
  Machine machine() {
    return Machine{.clock = clock_,
                   .port = noLine_,
                   .console = console_,
                   .processes = processes_,
                   .line = LineChoice::kChosenAtStartUp,
                   .arguments = arguments_,
                   .settings = settings_,
                   .paths = paths_};
  }
  bool hasTerminal() const { return console_.hasTerminal(); }

 private:
  platform::RealClock clock_;
  platform::NoLinePort noLine_;
  platform::LocalConsole console_;
  platform::RealProcesses processes_;
  std::vector<std::string> arguments_;
  platform::Settings settings_;
  platform::PathResolver paths_;
};

}  // namespace portico
