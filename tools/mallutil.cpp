// mallutil: the sysop's tool for a Storevia mall directory. It builds the demo mall, shows any
// mall file as JSON, checks a mall for the damaged and missing files the door would trip on and
// removes a store without losing its waiting orders.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "malldata/registry.h"
#include "packaging/version.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "tools/check.h"
#include "tools/demomall.h"
#include "tools/dump.h"
#include "tools/installed.h"
#include "tools/remove.h"
#include "tools/status.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Usage(std::FILE* out) {
  std::fputs(
      "usage: mallutil demo DIR | dump FILE | check DIR | status [--json] [DIR]\n"
      "       mallutil remove CODE [--mall DIR] [--yes]\n"
      "  demo DIR     write the demo mall into DIR (created when missing): three stores with\n"
      "               products and registry files, an order, the screens and transfer\n"
      "               scripts, SHOPDOOR.CFG, MAIL.CFG, node.dat and LOGINS.TXT\n"
      "  dump FILE    show a mall file as JSON; its kind comes from its name: .STR, .DPT,\n"
      "               .INF, <node>.ORD (a cart), <code>.ORD (store orders), MAIL.CFG,\n"
      "               node.dat, seenby.dat, update.log\n"
      "  check DIR    list the problems of the mall in DIR, one line each\n"
      "  remove CODE  take store CODE out of the mall (the current directory, or DIR): its\n"
      "               waiting orders are sent to the store's home first, as postrel sends\n"
      "               them, or kept in the folder REMOVED when they cannot be sent (a store\n"
      "               homed here); then every file of the store is deleted. Asks first\n"
      "               unless --yes is given\n"
      "  status [--json] [DIR]\n"
      "               per store of the mall in DIR (default: here), the orders waiting here and\n"
      "               on their way, the update requests waiting, the archives quarantined and\n"
      "               the last postrel run; --json for monitoring\n"
      "  --help       this text\n"
      "  --version    the version\n"
      "Setting: STOREVIA_DEMO_DIR, the folder of the demo screens and scripts (default: the\n"
      "installed demo folder, or that of the source tree this program was built from).\n"
      "Setting: STOREVIA_TOSSER_COPIES, for status and remove: the tosser's copies of attached\n"
      "files.\n"
      "Setting: STOREVIA_ORDER_WAIT_LIMIT, for status: orders on their way longer than this need\n"
      "a look, as postrel reports them (default 24h; seconds, or a number with s, m, h or d).\n"
      "Exit status: 0 done (check: no problems; status: all is well), 1 a failure, problems\n"
      "found or something that needs a look, 2 usage, 3 postrel is running on the mall (remove:\n"
      "nothing done).\n",
      out);
}

int Demo(const std::string& directory, const platform::Settings& settings) {
  const std::string installed = tools::InstalledData("demo");
  const std::string demoFiles = !settings.demoDir.empty() ? settings.demoDir
                                : !installed.empty()       ? installed
                                                           : STOREVIA_DEMO_DIR;
  if (std::optional<std::string> problem = malldata::ScrambleKeyProblem(settings)) {
    std::fprintf(stderr, "mallutil: %s; the registry files get the default key\n",
                 problem->c_str());
  }
  platform::RealClock clock;
  platform::Result<std::vector<tools::DemoStore>> stores =
      tools::WriteDemoMall(directory, demoFiles, clock.Now(), malldata::ScrambleKey(settings));
  if (!stores) {
    std::fprintf(stderr, "mallutil: %s\n", stores.failure().detail.c_str());
    return kFailed;
  }
  std::printf("mallutil: demo mall written to %s\n", directory.c_str());
  std::printf("store manager logins (code and password):\n");
  for (const tools::DemoStore& store : *stores) {
    std::printf("  %s %s\n", store.code.c_str(), store.password.c_str());
  }
  return kOk;
}

int Dump(const platform::DosPath& file) {
  platform::Result<tools::Json> dump = tools::DumpMallFile(file);
  if (!dump) {
    std::fprintf(stderr, "mallutil: %s\n", dump.failure().detail.c_str());
    return kFailed;
  }
  std::printf("%s\n", dump->dump(2).c_str());
  return kOk;
}

int Check(const platform::DosPath& directory) {
  platform::Result<std::vector<tools::MallProblem>> problems = tools::CheckMall(directory);
  if (!problems) {
    std::fprintf(stderr, "mallutil: %s\n", problems.failure().detail.c_str());
    return kFailed;
  }
  for (const tools::MallProblem& problem : *problems) {
    std::printf("%s\n", tools::ProblemLine(problem).c_str());
  }
  return problems->empty() ? kOk : kFailed;
}

// Asks on the terminal; without one (a script) nothing is removed unless --yes was given.
bool AskToRemove(const std::string& what, bool yes) {
  std::printf("Removing %s\n", what.c_str());
  if (yes) return true;
  if (isatty(STDIN_FILENO) == 0) {
    std::fprintf(stderr, "mallutil: not asked on a terminal; give --yes to remove the store\n");
    return false;
  }
  std::printf("Remove them? [y/N] ");
  std::fflush(stdout);
  char answer[16] = {};
  if (std::fgets(answer, sizeof answer, stdin) == nullptr) return false;
  return answer[0] == 'y' || answer[0] == 'Y';
}

int Remove(const std::vector<std::string>& args, const platform::Settings& settings) {
  tools::RemoveRequest request{".", "", {}};
  bool yes = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      yes = true;
    } else if (args[i] == "--mall" && i + 1 < args.size()) {
      request.mallDirectory = args[++i];
    } else if (request.code.empty() && args[i].rfind("--", 0) != 0) {
      request.code = args[i];
    } else {
      Usage(stderr);
      return kUsage;
    }
  }
  if (request.code.empty()) {
    Usage(stderr);
    return kUsage;
  }
  request.confirm = [yes](const std::string& what) { return AskToRemove(what, yes); };
  platform::RealClock clock;
  return tools::RemoveStore(request, settings, clock, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const platform::Settings settings = platform::ReadSettings();
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage(stdout);
    return kOk;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("mallutil (Storevia) %s\n", STOREVIA_VERSION);
    return kOk;
  }
  if (args.size() == 2 && args[0] == "demo") return Demo(args[1], settings);
  const platform::PathResolver paths(settings.driveRoots);
  if (args.size() == 2 && args[0] == "dump") return Dump(paths.Path(args[1]));
  if (args.size() == 2 && args[0] == "check") return Check(paths.Path(args[1]));
  if (!args.empty() && args[0] == "remove") return Remove(args, settings);
  if (!args.empty() && args[0] == "status") {
    const int status = tools::RunStatusCommand({args.begin() + 1, args.end()}, settings);
    if (status != tools::kStatusUsage) return status;
  }
  Usage(stderr);
  return kUsage;
}
