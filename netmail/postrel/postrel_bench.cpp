// One postrel run distributing 1,000 store updates, alone and with 1,000 order files to route,
// beside one Info-ZIP `zip` process doing its archive work (as a ratio, and page faults of each)
// and the same work with the update archive made by one `zip` process per file; and how a run's
// time grows from 1,000 to 10,000 order files, outgoing (beside the floor of renaming them into the
// spool) and received.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/processes.h"
#include "platform/status.h"

namespace postrel {
namespace {

using namespace postrel::testing;

constexpr int kStores = 1000;
const malldata::NodeAddress kSouth = Address("1", "374", "17", "0");

std::string Code(const char* prefix, int i) { return prefix + std::to_string(i); }

// Page faults so far (minor and major), of this process or of its children that have ended.
long PageFaults(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}
long ChildPageFaults() { return PageFaults(RUSAGE_CHILDREN); }

// A mall with kStores stores of its own asking for an update, and (with `orders`) kStores stores
// of another BBS with an order file each.
std::unique_ptr<TestBbs> BuildMall(const std::string& root, bool orders = true) {
  auto bbs = std::make_unique<TestBbs>(root, kHere, std::vector{kNorth, kSouth});
  std::string log;
  const std::string products(513 * 40, 'p');
  for (int i = 0; i < kStores; ++i) {
    std::string code = Code("S", i);
    bbs->AddStore(code, kHere);
    WriteFile(bbs->MallFile(code + ".DPT"), products);
    log += code + "\r\n";
    if (!orders) continue;
    std::string far = Code("F", i);
    bbs->AddStore(far, kNorth);
    WriteFile(bbs->MallFile(far + ".ORD"),
              "\x01\r\n---- NEW ORDER ----\r\n" + std::string(2000, 'o') + "\r\n");
  }
  WriteFile(bbs->MallFile("update.log"), log);
  return bbs;
}

// The same archive work by one Info-ZIP `zip` process (level 6, as postrel packs): the archive of
// every store file of the update log, and its copy for the second BBS. Seconds; `faults` gets the
// page faults of the zip process.
double OneZipProcess(const TestBbs& bbs, long& faults) {
  WriteFile(bbs.MallFile("SEENBY.DAT"), "1\r\n374\r\n14\r\n0\r\n");
  std::vector<std::string> command{"zip", "-q", "-6", "ZIPWORK.ZIP", "SEENBY.DAT"};
  for (int i = 0; i < kStores; ++i) {
    for (const char* extension : {".INF", ".STR", ".DPT"})
      command.push_back(Code("S", i) + extension);
  }
  platform::RealProcesses processes;
  int devnull = ::open("/dev/null", O_WRONLY);
  const long faultsBefore = ChildPageFaults();
  const auto start = std::chrono::steady_clock::now();
  int status = processes.Run({command, bbs.mall, -1, devnull, devnull});
  faults = ChildPageFaults() - faultsBefore;
  std::filesystem::copy_file(bbs.MallFile("ZIPWORK.ZIP"), bbs.MallFile("ZIPCOPY.ZIP"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(devnull);
  std::remove(bbs.MallFile("SEENBY.DAT").c_str());
  std::remove(bbs.MallFile("ZIPWORK.ZIP").c_str());
  std::remove(bbs.MallFile("ZIPCOPY.ZIP").c_str());
  return status == 0 ? seconds : -1;
}

// Writes out what setting up a mall left in the page cache, so a run is not charged for it.
void Settle(const std::string& folder) { (void)platform::SyncFileSystems({folder}); }

// Arg: 1 with the order files, 0 the store updates alone.
void BM_PostrelRun(benchmark::State& state) {
  const bool orders = state.range(0) != 0;
  double postrelSeconds = 0, zipSeconds = 0;
  long postrelFaults = 0, zipFaults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<TempFolder>();
    std::unique_ptr<TestBbs> bbs = BuildMall(folder->path(), orders);
    long faults = 0;
    const double zip = OneZipProcess(*bbs, faults);
    if (zip < 0) state.SkipWithError("zip failed or is not installed");
    zipSeconds += zip;
    zipFaults += faults;
    Settle(folder->path());
    platform::TestClock clock(platform::DateTime{1994, 3, 5, 21, 7, 33, 0});
    RecordingScreen screen;
    state.ResumeTiming();
    const long faultsBefore = PageFaults(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    RunOutcome outcome = RunPostrel(bbs->mall, clock, screen, {});
    postrelSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    postrelFaults += PageFaults(RUSAGE_SELF) - faultsBefore;
    state.PauseTiming();
    if (outcome.exitStatus != 0 ||
        bbs->Messages().size() != 2 + (orders ? static_cast<size_t>(kStores) : 0)) {
      state.SkipWithError("the run did not do its work");
    }
    bbs.reset();
    folder.reset();  // removing the mall is no part of the run
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["messages"] = 2 + (orders ? kStores : 0);
  state.counters["postrel_ms"] = 1000 * postrelSeconds / runs;
  state.counters["one_zip_ms"] = 1000 * zipSeconds / runs;
  state.counters["ratio_to_zip"] = postrelSeconds / zipSeconds;
  state.counters["postrel_faults"] = static_cast<double>(postrelFaults) / runs;
  state.counters["zip_faults"] = static_cast<double>(zipFaults) / runs;
}
BENCHMARK(BM_PostrelRun)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same work the old way: the archive made by one Info-ZIP process for every file added and
// copied for the second BBS, then the rest of the run (messages, order routing) as above.
void BM_ZipProcessPerFile(benchmark::State& state) {
  platform::RealProcesses processes;
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder folder;
    std::unique_ptr<TestBbs> bbs = BuildMall(folder.path());
    std::remove(bbs->MallFile("update.log").c_str());
    WriteFile(bbs->MallFile("SEENBY.DAT"), "1\r\n374\r\n14\r\n0\r\n");
    platform::TestClock clock(platform::DateTime{1994, 3, 5, 21, 7, 33, 0});
    RecordingScreen screen;
    int devnull = ::open("/dev/null", O_WRONLY);
    state.ResumeTiming();
    std::vector<std::string> files{"SEENBY.DAT"};
    for (int i = 0; i < kStores; ++i) {
      for (const char* extension : {".INF", ".STR", ".DPT"})
        files.push_back(Code("S", i) + extension);
    }
    for (const std::string& file : files) {
      int status =
          processes.Run({{"zip", "-q", "03053307.ILL", file}, bbs->mall, -1, devnull, devnull});
      if (status != 0) {
        state.SkipWithError("zip failed or is not installed");
        break;
      }
    }
    WriteFile(bbs->MallFile("03053308.ILL"), ReadFile(bbs->MallFile("03053307.ILL")));
    RunOutcome outcome = RunPostrel(bbs->mall, clock, screen, {});
    state.PauseTiming();
    ::close(devnull);
    if (outcome.exitStatus != 0 || bbs->Messages().size() != kStores) {
      state.SkipWithError("the run did not do its work");
    }
    state.ResumeTiming();
  }
  state.counters["zip processes"] = 1 + 3 * kStores;
}
BENCHMARK(BM_ZipProcessPerFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// How a run's time grows with the number of order files: `fill` puts `files` order files into a
// fresh mall, a run of postrel is timed, and `done` checks it did its work.
void TimeRuns(benchmark::State& state, const std::function<void(TestBbs&, int)>& fill,
              const std::function<bool(TestBbs&, int)>& done) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<TempFolder>();
    auto bbs = std::make_unique<TestBbs>(folder->path(), kHere, std::vector{kNorth});
    fill(*bbs, files);
    Settle(folder->path());
    platform::TestClock clock(platform::DateTime{1994, 3, 5, 21, 7, 33, 0});
    RecordingScreen screen;
    state.ResumeTiming();
    RunOutcome outcome = RunPostrel(bbs->mall, clock, screen, {});
    state.PauseTiming();
    if (outcome.exitStatus != 0 || !done(*bbs, files)) {
      state.SkipWithError("the run did not do its work");
    }
    bbs.reset();
    folder.reset();  // removing the mall is no part of the run
    state.ResumeTiming();
  }
  state.counters["files"] = files;
}

const std::string kOrder = "\x01\r\n---- NEW ORDER ----\r\n" + std::string(600, 'o') + "\r\n";

void FillOutgoing(TestBbs& bbs, int files) {
  for (int i = 0; i < files; ++i) {
    bbs.AddStore(Code("F", i), kNorth);
    WriteFile(bbs.MallFile(Code("F", i) + ".ORD"), kOrder);
  }
}

// N stores of another BBS with an order file each leave through the spool: N messages.
void BM_OutgoingOrderFiles(benchmark::State& state) {
  TimeRuns(state, FillOutgoing, [](TestBbs& bbs, int files) {
    return static_cast<int>(bbs.Messages().size()) == files;
  });
}

// The floor of that work: each order file renamed into a spool folder of its own, and two syncs
// of the file system, in the same mall.
void BM_RenameIntoTheSpoolWithTwoSyncs(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto folder = std::make_unique<TempFolder>();
    auto bbs = std::make_unique<TestBbs>(folder->path(), kHere, std::vector{kNorth});
    FillOutgoing(*bbs, files);
    Settle(folder->path());
    state.ResumeTiming();
    const std::string spool = bbs->MallFile("SPOOL");
    bool done = ::mkdir(spool.c_str(), 0700) == 0;
    for (int i = 0; i < files && done; ++i) {
      const std::string into = spool + "/" + std::to_string(i + 1);
      const std::string name = Code("F", i) + ".ORD";
      done = ::mkdir(into.c_str(), 0700) == 0 &&
             ::rename(bbs->MallFile(name).c_str(), (into + "/" + name).c_str()) == 0;
    }
    done =
        done && platform::SyncFileSystems({spool}).ok() && platform::SyncFileSystems({spool}).ok();
    state.PauseTiming();
    if (!done) state.SkipWithError("a rename or a sync failed");
    bbs.reset();
    folder.reset();
    state.ResumeTiming();
  }
  state.counters["files"] = files;
}

// N received order files of stores that live here are appended, every fifth one under a
// duplicate name the mailer gave it.
void BM_ReceivedOrderFiles(benchmark::State& state) {
  TimeRuns(
      state,
      [](TestBbs& bbs, int files) {
        for (int i = 0; i < files; ++i) {
          bbs.AddStore(Code("H", i), kHere);
          WriteFile(bbs.inbound + "/" + Code("H", i) + (i % 5 == 4 ? ".ORD.1" : ".ORD"), kOrder);
        }
      },
      [](TestBbs& bbs, int) { return FilesBelow(bbs.inbound).empty(); });
}
BENCHMARK(BM_ReceivedOrderFiles)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// postrel's run and its floor over the same number of files follow one another, so each pair shares
// a moment of the machine's load.
const bool registered = [] {
  for (int files : {1000, 2000, 5000, 10000}) {
    for (auto [name, run] :
         {std::pair{"BM_OutgoingOrderFiles", &BM_OutgoingOrderFiles},
          std::pair{"BM_RenameIntoTheSpoolWithTwoSyncs", &BM_RenameIntoTheSpoolWithTwoSyncs}}) {
      benchmark::RegisterBenchmark(name, run)
          ->Arg(files)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
}  // namespace postrel
