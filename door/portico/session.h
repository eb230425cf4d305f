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

// The character set of the BBS's callers (STOREVIA_CALLER_CHARSET): found out for each caller
// by the graphics detection, or the same for all of them.
enum class CharsetSetting { kAuto, kCp437, kUtf8 };

// The services a session takes from the machine; the real ones or the test seams.
struct Machine {
  platform::Clock* clock = nullptr;
  platform::CommPort* port = nullptr;  // may stay null until the port is chosen at start-up
  platform::LocalConsole* console = nullptr;
  platform::Processes* processes = nullptr;
  // The door's command line after the program name, as the BBS gave it.
  std::vector<std::string> arguments;
  // The directory the door runs in (the mall directory); empty means the current directory.
  std::string workingDirectory;
  // The settings of the run, read once by main; a test builds its own.
  platform::Settings settings;
  // How the door's paths find their files (the settings' drive table).
  platform::PathResolver paths;
};

struct Session {
  explicit Session(Machine m) : machine(std::move(m)) {}
  Machine machine;
  // The port StartSession made when the machine brought none (machine.port then points at it).
  std::unique_ptr<platform::CommPort> ownedPort;
  // The caller's port as the door uses it, in the caller's character set (machine.port then
  // points at it); made when the port opens or the character set is first set.
  std::unique_ptr<platform::CallerCharsetPort> charsetPort;
  CallerRecord caller;
  SessionState state;
  // What LogFailureOnce has logged this session (file name and code).
  std::set<std::string> loggedFailures;
  // The session's last words on the local screen ("Returning you to DOS", "Carrier lost ...",
  // the failure report), for the program to repeat on the sysop's terminal once the local
  // screen is gone.
  std::string lastWords;

  platform::Clock& clock() { return *machine.clock; }
  platform::LocalConsole& console() { return *machine.console; }
  platform::Processes& processes() { return *machine.processes; }
  platform::CommPort* port() { return machine.port; }
};

// Thrown by EndSession and FatalError; main catches it and exits with the code. Tests catch it
// to inspect the session afterwards.
struct SessionEnded {
  int exitCode = 0;
};

}  // namespace portico
