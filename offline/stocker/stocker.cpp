// stocker: the store owner's offline product editor. Started by ownerkit, or by hand, with the
// store code as its argument; it works on "<store code>.DPT" in the current directory.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "offline/stocker/mainmenu.h"
#include "offline/stocker/session.h"
#include "offline/toolkit/terminalguard.h"
#include "packaging/version.h"
#include "platform/clock.h"
#include "platform/filelock.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: stocker STORE-CODE        edit the products of \"<STORE-CODE>.DPT\" here\n"
               "       stocker --help | --version\n"
               "The store code is the 1 to 8 character code the sysop gave the store.\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("stocker (Storevia) %s\n", STOREVIA_VERSION);
    return 0;
  }
  // The code names the files, so it is checked before any file is named, by the rule ownerkit
  // checks it with.
  const std::string code = arguments.size() == 1 ? platform::Trim(arguments[0]) : "";
  const std::string problem = malldata::StoreCodeProblem(code);
  if (arguments.size() != 1 || !problem.empty()) {
    if (arguments.size() == 1) {
      std::fprintf(stderr, "stocker: \"%s\" is not a store code: %s\n",
                   malldata::TerminalSafe(arguments[0]).c_str(), problem.c_str());
    }
    PrintUsage(stderr);
    return kUsageError;
  }

  const platform::Settings settings = platform::ReadSettings();
  const platform::Result<int> lockSeconds = platform::LockSecondsSetting(settings);
  if (!lockSeconds) {
    std::fprintf(stderr, "stocker: %s\n", lockSeconds.failure().detail.c_str());
    return kUsageError;
  }

  toolkit::TerminalGuard guard;  // outlives the screen
  platform::RealClock clock;
  std::string error;
  std::unique_ptr<platform::TextScreen> screen = platform::OpenTerminalScreen(clock, &error);
  if (!screen) {
    std::fprintf(stderr, "stocker: %s\n", error.c_str());
    return kFailed;
  }
  std::string failure;
  try {
    stocker::Session session(*screen, code, ".", *lockSeconds);
    stocker::MainMenu(session);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an unexpected failure";
  }
  screen.reset();  // the terminal is given back before anything more is written to it
  if (!failure.empty()) {
    std::fprintf(stderr, "stocker: %s\n", failure.c_str());
    return kFailed;
  }
  return 0;
}
