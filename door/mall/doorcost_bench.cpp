// What the built door costs against what it must cost, measured in one run side by side:
//  - system calls of one order (strace -f -c, the marginal count between sessions of 1 and 11
//    orders) beside those of the floor, `orderfloor`, which only takes the stock and appends the
//    form under the locks;
//  - orders a second of 64 door processes on one mall while all of them order (from the tenth to
//    the ninth tenth of the orders in the store order file) beside 64 floor processes appending
//    the same order under the same locks;
//  - the bytes of the demo mall's main menu on the line and its visible characters;
//  - wake-ups and CPU time of a door idle at the main menu beside `cat` idle on a pty.
// Every figure comes with the one-minute load average at its end (the machine is shared).
// STOREVIA_BENCH_NODES (64), STOREVIA_BENCH_ORDERS (200 a node), STOREVIA_BENCH_ROUNDS (3) and
// STOREVIA_BENCH_IDLE_SECONDS (60) change the sizes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "door/mall/loadcaller_testing.h"
#include "door/mall/mall_testing.h"
#include "door/portico/graphics.h"
#include "door/portico/ptycaller_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/processcost_testing.h"
#include "platform/processes.h"

namespace mall::testing {
namespace {

using platform::testing::BuiltProgram;
using platform::testing::CallsOf;
using platform::testing::LoadAverage;
using platform::testing::SystemCalls;

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int number = value != nullptr ? std::atoi(value) : 0;
  return number > 0 ? number : fallback;
}

using SteadyClock = std::chrono::steady_clock;

// One door session of `orders` orders on a pty under strace; its system calls.
SystemCalls StracedSession(int orders, std::string& failure) {
  MallDir mall;
  WriteLoadMall(mall);
  const std::string config = mall.WriteNodeDropFiles(1);
  const std::string summary = mall.File("strace.txt");
  LoadDoor door{.program = "/usr/bin/strace",
                .leadingArguments = platform::testing::StraceArguments(summary)};
  door.leadingArguments.push_back(BuiltProgram("shopdoor"));
  NodeRun run;
  run.node = 1;
  run.orders = orders;
  ShopOnPty(door, mall, config, run);
  failure = run.failure;
  return platform::testing::ReadStraceSummary(summary);
}

SystemCalls StracedFloor(int orders) {
  MallDir mall;
  WriteLoadMall(mall);
  const std::string summary = mall.File("strace.txt");
  platform::RunRequest request;
  request.argv = {"strace"};
  for (const std::string& arg : platform::testing::StraceArguments(summary))
    request.argv.push_back(arg);
  request.argv.insert(request.argv.end(),
                      {BuiltProgram("orderfloor"), mall.path(), std::to_string(orders)});
  if (platform::RealProcesses().Run(request) != 0) return {};
  return platform::testing::ReadStraceSummary(summary);
}

void BM_SystemCallsPerOrder(benchmark::State& state) {
  for (auto _ : state) {
    std::string failure;
    const SystemCalls one = StracedSession(1, failure);
    const SystemCalls eleven = failure.empty() ? StracedSession(11, failure) : SystemCalls{};
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    const SystemCalls floorOne = StracedFloor(1);
    const SystemCalls floorEleven = StracedFloor(11);
    if (floorOne.empty() || floorEleven.empty()) return state.SkipWithError("orderfloor failed");
    auto perOrder = [](const SystemCalls& a, const SystemCalls& b, const std::string& name) {
      return static_cast<double>(CallsOf(b, name) - CallsOf(a, name)) / 10;
    };
    state.counters["door_calls"] = perOrder(one, eleven, "total");
    for (const char* name : {"write", "read", "poll", "fcntl", "rt_sigprocmask", "openat"})
      state.counters[std::string("door_") + name] = perOrder(one, eleven, name);
    state.counters["floor_calls"] = perOrder(floorOne, floorEleven, "total");
    state.counters["load1"] = LoadAverage();
  }
}
BENCHMARK(BM_SystemCallsPerOrder)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Watches the store order file grow while orders are placed, every millisecond or two.
class OrderFileWatch {
 public:
  explicit OrderFileWatch(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      while (!done_) {
        struct stat info {};
        const off_t size = stat(path_.c_str(), &info) == 0 ? info.st_size : 0;
        samples_.push_back({SteadyClock::now(), size});
        std::this_thread::sleep_for(std::chrono::microseconds(1500));
      }
    });
  }
  ~OrderFileWatch() { Stop(); }
  void Stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Orders a second from the moment a tenth of `orders` was in the file to the moment nine
  // tenths were: the start and the end of the processes drop out. 0 when it cannot tell.
  double OrdersPerSecond(int orders) {
    Stop();
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0 || orders < 10) return 0;
    const double formBytes = static_cast<double>(info.st_size) / orders;
    auto crossing = [&](double share) {
      for (const auto& [when, size] : samples_)
        if (size >= share * orders * formBytes) return when;
      return SteadyClock::time_point{};
    };
    const auto first = crossing(0.1);
    const auto last = crossing(0.9);
    const double seconds = std::chrono::duration<double>(last - first).count();
    return seconds > 0 ? 0.8 * orders / seconds : 0;
  }

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::vector<std::pair<SteadyClock::time_point, off_t>> samples_;
  std::thread thread_;
};

// Orders a second of `nodes` door processes of `perNode` orders each on one mall; `cpuPerOrder`
// gets the doors' CPU time (user and system, start and end included) over all their orders.
double DoorsOrdering(int nodes, int perNode, std::string& failure, double& cpuPerOrder) {
  MallDir mall;
  WriteLoadMall(mall);
  std::vector<std::string> configs;
  for (int node = 1; node <= nodes; ++node) configs.push_back(mall.WriteNodeDropFiles(node));
  std::vector<std::unique_ptr<NodeRun>> runs;
  std::vector<std::thread> callers;
  const LoadDoor door{.program = BuiltProgram("shopdoor")};
  OrderFileWatch watch(mall.File("SHOP1.ORD"));
  for (int node = 1; node <= nodes; ++node) {
    runs.push_back(std::make_unique<NodeRun>());
    runs.back()->node = node;
    runs.back()->orders = perNode;
    callers.emplace_back(ShopOnPty, std::cref(door), std::cref(mall), configs[node - 1],
                         std::ref(*runs.back()));
  }
  for (std::thread& caller : callers) caller.join();
  double cpuSeconds = 0;
  for (const auto& run : runs) {
    if (!run->failure.empty() && failure.empty()) failure = run->failure;
    cpuSeconds += run->cpuSeconds;
  }
  cpuPerOrder = cpuSeconds / (nodes * perNode);
  return watch.OrdersPerSecond(nodes * perNode);
}

// Orders a second of `processes` floor programs of `perProcess` orders each on one mall.
double FloorOrdering(int processes, int perProcess) {
  MallDir mall;
  WriteLoadMall(mall);
  std::vector<pid_t> pids;
  OrderFileWatch watch(mall.File("SHOP1.ORD"));
  for (int n = 0; n < processes; ++n) {
    const std::string program = BuiltProgram("orderfloor");
    const std::string count = std::to_string(perProcess);
    pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), mall.path().c_str(), count.c_str(), nullptr);
      _exit(127);
    }
    pids.push_back(pid);
  }
  bool allDone = true;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    allDone = allDone && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return allDone ? watch.OrdersPerSecond(processes * perProcess) : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Orders a second while every process is ordering (the tenth to the ninth tenth of the orders in
// the store order file), the median of rounds that alternate door and floor.
void BM_SixtyFourNodesOrdering(benchmark::State& state) {
  const int nodes = Setting("STOREVIA_BENCH_NODES", 64);
  const int rounds = Setting("STOREVIA_BENCH_ROUNDS", 3);
  const int perNode = Setting("STOREVIA_BENCH_ORDERS", 200);
  constexpr int kFloorOrders = 1000;
  for (auto _ : state) {
    std::vector<double> doorRates;
    std::vector<double> floorRates;
    std::vector<double> doorCpus;
    for (int round = 0; round < rounds; ++round) {
      std::string failure;
      double doorCpu = 0;
      const double door = DoorsOrdering(nodes, perNode, failure, doorCpu);
      doorCpus.push_back(doorCpu);
      if (!failure.empty()) return state.SkipWithError(failure.c_str());
      const double floor = FloorOrdering(nodes, kFloorOrders);
      if (floor < 0) return state.SkipWithError("orderfloor failed");
      doorRates.push_back(door);
      floorRates.push_back(floor);
    }
    const double doorRate = Median(doorRates);
    const double floorRate = Median(floorRates);
    state.counters["nodes"] = nodes;
    state.counters["door_orders_per_s"] = doorRate;
    state.counters["floor_orders_per_s"] = floorRate;
    state.counters["door_cpu_ms_per_order"] = Median(doorCpus) * 1000;
    state.counters["door_of_floor"] = floorRate > 0 ? doorRate / floorRate : 0;
    state.counters["load1"] = LoadAverage();
  }
}
BENCHMARK(BM_SixtyFourNodesOrdering)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The demo mall with a caller's drop files for COM1.
void WriteDemoMall(const MallDir& mall) {
  platform::RunRequest request;
  request.argv = {BuiltProgram("mallutil"), "demo", mall.path()};
  request.stdoutFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  platform::RealProcesses().Run(request);
  close(request.stdoutFd);
  mall.WriteDropFiles();
}

// The printable characters of a line's bytes, escape sequences left out.
size_t VisibleCharacters(std::string_view bytes) {
  size_t visible = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte == 27 && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      at += 2;
      while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
    } else if (byte >= 32) {
      ++visible;
    }
  }
  return visible;
}

// Answers the door's ANSI query and character-set probe as a code page 437 terminal does and
// waits for the opening screen's prompt; false when something never came.
bool AnswerToTheOpeningPrompt(portico::testing::PtyCaller& caller) {
  bool ready = caller.WaitFor("\x1b[6n");
  if (ready) caller.Send("\x1b[1;1R");
  ready = ready && caller.WaitFor(std::string(portico::kCharsetProbe));
  if (ready) caller.Send("\x1b[1;3R");
  return ready && caller.WaitFor("to Continue ");
}

// The bytes from the caller's Enter at the opening screen to the main menu's last, at its key.
void BM_MainMenuBytes(benchmark::State& state) {
  for (auto _ : state) {
    MallDir mall;
    WriteDemoMall(mall);
    portico::testing::PtyCaller caller;
    if (!caller.ok() || !caller.Start(BuiltProgram("shopdoor"), mall.path(), {"door.cfg"}))
      return state.SkipWithError("the door did not start");
    bool ready = AnswerToTheOpeningPrompt(caller);
    while (ready && caller.ReadSome(300) > 0) {
    }
    const size_t before = caller.received().size();
    if (ready) caller.Send("\r");
    ready = ready && caller.WaitFor("uit Back to BBS");
    while (ready && caller.ReadSome(300) > 0) {
    }
    if (!ready) return state.SkipWithError("the main menu did not come");
    const std::string menu = caller.received().substr(before);
    state.counters["bytes"] = static_cast<double>(menu.size());
    state.counters["visible"] = static_cast<double>(VisibleCharacters(menu));
    caller.HangUp();
    caller.WaitForExit(5000);
  }
}
BENCHMARK(BM_MainMenuBytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IdleDoorAtTheMainMenu(benchmark::State& state) {
  const int seconds = Setting("STOREVIA_BENCH_IDLE_SECONDS", 60);
  for (auto _ : state) {
    MallDir mall;
    WriteLoadMall(mall);
    mall.WriteDropFiles();
    portico::testing::PtyCaller caller;
    if (!caller.ok() || !caller.Start(BuiltProgram("shopdoor"), mall.path(), {"door.cfg"}))
      return state.SkipWithError("the door did not start");
    bool ready = AnswerToTheOpeningPrompt(caller);
    if (ready) caller.Send("\r");
    ready = ready && caller.WaitFor("uit Back to BBS");
    while (ready && caller.ReadSome(300) > 0) {
    }
    if (!ready) return state.SkipWithError("the main menu did not come");
    platform::testing::ProgramOnRawPty cat({"cat"});
    // Both idle side by side over the same seconds.
    platform::testing::ProcessSample catCost;
    std::thread catSampler([&] { catCost = platform::testing::IdleCost(cat.pid(), seconds); });
    const platform::testing::ProcessSample doorCost =
        platform::testing::IdleCost(caller.pid(), seconds);
    catSampler.join();
    if (!doorCost.ok || !catCost.ok) return state.SkipWithError("/proc could not be read");
    const double perMinute = 60.0 / seconds;
    state.counters["door_wakeups_per_min"] = static_cast<double>(doorCost.wakeups) * perMinute;
    state.counters["door_cpu_ms_per_min"] = doorCost.cpuSeconds * 1000 * perMinute;
    state.counters["cat_wakeups_per_min"] = static_cast<double>(catCost.wakeups) * perMinute;
    state.counters["load1"] = LoadAverage();
    caller.HangUp();
    caller.WaitForExit(5000);
  }
}
BENCHMARK(BM_IdleDoorAtTheMainMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace mall::testing
