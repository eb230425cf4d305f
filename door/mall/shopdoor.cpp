// shopdoor: the Storevia mall door. The BBS starts it for one caller with the path of its
// configuration file; "shopdoor ADD" registers a new store at the sysop's console instead.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/mall/mainmenu.h"
#include "door/portico/graphics.h"
#include "door/portico/realmachine.h"
#include "door/portico/session.h"
#include "packaging/version.h"
#include "platform/filelock.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: shopdoor CONFIG-FILE [/FD] [/NN]   a caller session for the BBS\n"
               "       shopdoor LOCAL                     a local test session\n"
               "       shopdoor ADD                       register a new store in this mall\n"
               "       shopdoor --help | --version\n"
               "Run it in the mall directory. STOREVIA_COMM picks the caller's line (serial,\n"
               "stdio, socket:<fd>); STOREVIA_COM<N> names the device of port N.\n"
               "STOREVIA_CALLER_CHARSET: auto (the default: each caller's terminal is asked),\n"
               "cp437 or utf8 (every caller's terminal speaks it).\n");
}

// The warning for a sysop's terminal smaller than the 80 x 25 local screen, or nothing.
std::string SmallTerminalWarning() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0)
    return "";
  std::string warning;
  if (size.ws_row < 25)
    warning += "shopdoor: rows 24-25 of the status line need 25 rows; this terminal has " +
               std::to_string(size.ws_row) + "\n";
  if (size.ws_col < 80)
    warning += "shopdoor: the local screen needs 80 columns; this terminal has " +
               std::to_string(size.ws_col) + "\n";
  return warning;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("shopdoor (Storevia) %s\n", STOREVIA_VERSION);
    return 0;
  }
  for (const std::string& argument : arguments) {
    if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "shopdoor: unknown option %s\n", argument.c_str());
      PrintUsage(stderr);
      return 2;
    }
  }

  // With the caller on standard input and output the terminal is the caller's, not the sysop's.
  const platform::Settings settings = platform::ReadSettings();
  const bool callerOnStdio = settings.comm == "stdio";
  if (!portico::CharsetSettingOf(settings.callerCharset)) {
    std::fprintf(stderr, "shopdoor: STOREVIA_CALLER_CHARSET must be auto, cp437 or utf8\n");
    PrintUsage(stderr);
    return 2;
  }
  if (platform::Result<int> lockSeconds = platform::LockSecondsSetting(settings); !lockSeconds) {
    std::fprintf(stderr, "shopdoor: %s\n", lockSeconds.failure().detail.c_str());
    return 2;
  }

  int exitCode = 0;
  std::string afterwords;
  bool sysopTerminal = false;
  // Said before the local screen takes the terminal, and again once it has given it back.
  const std::string warning = callerOnStdio ? std::string() : SmallTerminalWarning();
  if (!warning.empty()) std::fputs(warning.c_str(), stderr);
  {
    portico::RealMachine real(arguments, settings, portico::LocalScreen::kMirrored,
                              callerOnStdio ? 1 : -1);
    sysopTerminal = real.hasTerminal();
    portico::Session session(real.machine());
    exitCode = mall::RunShopdoor(session, &afterwords);
  }
  // The local screen is gone now (a terminal with an alternate screen shows what was there
  // before); what registration said, or the session's last words, stay on the sysop's terminal.
  // With the caller on standard output nothing more goes there.
  if (!callerOnStdio) std::fputs(afterwords.c_str(), stdout);
  if (sysopTerminal) std::fputs(warning.c_str(), stderr);
  // Without a configuration file the door has shown its error screen; say how to run it.
  if (arguments.empty()) PrintUsage(stderr);
  return exitCode;
}
