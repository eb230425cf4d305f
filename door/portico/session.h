// One door session: the caller record, the session state and the machine services it runs on.
// Every framework routine takes the session as its first argument, so a whole caller session can
// run inside a test on the test seams.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/sessionstate.h"
#include "platform/callercharset.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/settings.h"

namespace portico {

// Where the caller's line comes from.
enum class LineChoice {
  kMachinesPort,     // the machine's port is the line (the test seams)
  kChosenAtStartUp,  // start-up opens the line the drop file or STOREVIA_COMM names in place of
                     // the machine's port, which has none (the real machine)
};

// The services a session takes from the machine; the real ones or the test seams. Every one is
// there for the whole session.
struct Machine {
  platform::Clock& clock;
  platform::CommPort& port;
  platform::LocalConsole& console;
  platform::Processes& processes;
  LineChoice line = LineChoice::kMachinesPort;
  // The door's command line after the program name, as the BBS gave it.
  std::vector<std::string> arguments = {};
  // The directory the door runs in (the mall directory); empty means the current directory.
  std::string workingDirectory = {};
  // The settings of the run, read once by main; a test builds its own.
  platform::Settings settings = {};
  // How the door's paths find their files (the settings' drive table and the folder index).
  platform::PathResolver paths = {};
};

struct Session {
  explicit Session(Machine m) : machine(std::move(m)), port_(&machine.port) {}
  Machine machine;
  // The line StartSession opened when the machine's port was not the line.
  std::unique_ptr<platform::CommPort> ownedPort;
  // The caller's line as the door uses it, in the caller's character set; made when the port
  // opens or the character set is first set.
  std::unique_ptr<platform::CallerCharsetPort> charsetPort;
  CallerRecord caller;
  SessionState state;
  // What LogFailureOnce has logged this session (file name and code).
  std::set<std::string> loggedFailures;
  // The session's last words on the local screen ("Returning you to DOS", "Carrier lost ...",
  // the failure report), for the program to repeat on the sysop's terminal once the local
  // screen is gone.
  std::string lastWords;

  platform::Clock& clock() { return machine.clock; }
  platform::LocalConsole& console() { return machine.console; }
  platform::Processes& processes() { return machine.processes; }
  // The port the door talks to the caller through: the machine's, until start-up or the
  // caller's character set puts another in its place.
  platform::CommPort& port() { return *port_; }
  const platform::CommPort& port() const { return *port_; }
  void UsePort(platform::CommPort& port) { port_ = &port; }

 private:
  platform::CommPort* port_;
};

// Thrown by EndSession and FatalError; main catches it and exits with the code. Tests catch it
// to inspect the session afterwards.
struct SessionEnded {
  int exitCode = 0;
};

}  // namespace portico
