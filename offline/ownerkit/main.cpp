// ownerkit: the store owner's offline manager of the store file, the orders and the products.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "offline/ownerkit/mainmenu.h"
#include "offline/ownerkit/ownerkit.h"
#include "offline/toolkit/terminalguard.h"
#include "platform/clock.h"
#include "platform/filelock.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "platform/textscreen.h"

namespace {

constexpr const char* kUsage = "usage: ownerkit [--help | --version]";

std::string OwnExecutable(const char* argv0) {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return argv0;
  path[length] = '\0';
  return path;
}

int Run(const char* argv0) {
  const platform::Settings settings = platform::ReadSettings();
  const platform::Result<int> lockSeconds = platform::LockSecondsSetting(settings);
  if (!lockSeconds) {
    std::fprintf(stderr, "ownerkit: %s\n", lockSeconds.failure().detail.c_str());
    return 2;
  }
  toolkit::TerminalGuard guard;
  platform::RealClock clock;
  std::string error;
  std::unique_ptr<platform::TextScreen> screen = platform::OpenTerminalScreen(clock, &error);
  if (!screen) {
    std::fprintf(stderr, "ownerkit: %s\n", error.c_str());
    return 1;
  }
  platform::RealProcesses processes;
  ownerkit::Settings made = ownerkit::MakeSettings(OwnExecutable(argv0), settings.printCommand);
  made.lockSeconds = *lockSeconds;
  ownerkit::Owner owner{*screen, processes, std::move(made)};
  try {
    ownerkit::RunOwnerkit(owner);
  } catch (const std::exception& e) {
    screen.reset();  // the terminal back before the message
    std::fprintf(stderr, "ownerkit: %s\n", e.what());
    return 1;
  } catch (...) {
    screen.reset();
    std::fprintf(stderr, "ownerkit: stopped by an unexpected failure\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "%s\n\n"
        "The offline manager of a Storevia store. Run it in the folder that holds your\n"
        "store's files: it asks for the store code your sysop gave you, writes the store\n"
        "file <code>.STR, shows and prints the orders in <code>.ORD and starts the product\n"
        "manager stocker that sits beside it. It needs an 80 x 25 terminal.\n\n"
        "STOREVIA_PRINT_COMMAND  the command that prints the orders (default lp); the\n"
        "                        order file is added as its last argument\n",
        kUsage);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", ownerkit::kVersionText);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  return Run(argv[0]);
}
