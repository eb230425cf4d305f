// Costs of sending an order: the order form of a 1,000-line cart written to the store order
// file, a whole checkout session of that cart on the test seams, and a 4 MB ZMODEM download
// through the built door (pty and telnet) beside sz to rz straight over a pty pair.
#include <benchmark/benchmark.h>
#include <pty.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/mall/transfercaller_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/cart.h"
#include "malldata/checkout.h"
#include "malldata/orderform.h"
#include "platform/builtprogram_testing.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/processes_testing.h"
#include "platform/status.h"
#include "platform/tempdir_testing.h"

namespace mall::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCartLines = 1000;
constexpr size_t kDownloadBytes = 4 * 1024 * 1024;

std::vector<malldata::CartLine> BigCart() {
  std::vector<malldata::CartLine> lines;
  for (int i = 0; i < kCartLines; ++i)
    lines.push_back(Line("P" + std::to_string(i), "TOYS",
                         "An ordinary thing number " + std::to_string(i), 1.25, 1, 2));
  return lines;
}

// Reading the cart, the totals and the one locked append of the form.
void BM_OrderFormOf1000LineCart(benchmark::State& state) {
  MallDir mall;
  WriteCart(mall, BigCart());
  const auto store = CheckoutStore();
  for (auto _ : state) {
    auto lines = malldata::ReadCartLines(mall.File("1.ORD"));
    malldata::CheckoutOrder order;
    order.shippingMethod = 1;
    order.paymentMethod = 9;
    if (!lines.ok() || !malldata::ComputeTotals(store, *lines, true, order).ok())
      state.SkipWithError("cart");
    if (!malldata::appendOrderForm(mall.File("SHOP1.ORD"), order, store, *lines, TestDay()).ok())
      state.SkipWithError("append");
    state.PauseTiming();
    fs::remove(mall.File("SHOP1.ORD"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OrderFormOf1000LineCart)->Unit(benchmark::kMillisecond);

// The whole caller session: opening screens, checkout screens and delivery of the big cart.
void BM_CheckoutSessionOf1000LineCart(benchmark::State& state) {
  MallDir mall;
  CheckoutMall(mall);
  const std::vector<Step> steps = IntoTheStore(Concat(CheckoutSteps({}), {Keys("Q")}));
  for (auto _ : state) {
    state.PauseTiming();
    WriteCart(mall, BigCart());
    fs::remove(mall.File("SHOP1.ORD"));
    state.ResumeTiming();
    DoorRun run(mall, steps);
    if (!mall.Exists("SHOP1.ORD")) state.SkipWithError("no order");
  }
}
BENCHMARK(BM_CheckoutSessionOf1000LineCart)->Unit(benchmark::kMillisecond);

// lrzsz's closing handshake on a pty sometimes waits out rz's timeout (10 or 30 seconds) after
// the file is complete, with or without the door; the fastest of five runs is the transfer.
void FiveTransfers(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5)
      ->UseRealTime()
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->ReportAggregatesOnly(true);
}

// One 4 MB download of "ownerkit.zip" through the door's protocol menu; the time of rz alone.
void DownloadThroughTheDoor(benchmark::State& state, Carrier carrier) {
  if (!OnPath("sz") || !OnPath("rz")) return state.SkipWithError("lrzsz is not installed");
  MallDir mall;
  CheckoutMall(mall);
  fs::copy_file(std::string(STOREVIA_DEMO_DIR) + "/zdown.bat", mall.File("zdown.bat"));
  mall.Write("ownerkit.zip", HostileBytes(kDownloadBytes));
  platform::testing::TemporaryDirectory caller{"caller"};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(caller.path() + "/ownerkit.zip");
    std::unique_ptr<CallerLine> line =
        StartDoorOn(carrier, platform::testing::BuiltProgram("shopdoor"), mall);
    bool ready = line && line->WaitFor("\x1b[6n");
    if (ready) line->Type("\x1b[12;1R");
    ready = ready && line->WaitFor("to Continue ");
    if (ready) line->Type("\r");
    ready = ready && line->WaitFor("uit Back to BBS");
    if (ready) line->Type("O");
    ready = ready && line->WaitFor("Download Protocol: ");
    if (!ready) return state.SkipWithError("the door did not reach the protocol menu");
    line->Type("Z");
    state.ResumeTiming();
    const int status = line->RunOnLine({"rz", "--restricted"}, caller.path());
    state.PauseTiming();
    if (status != 0 || fs::file_size(caller.path() + "/ownerkit.zip") != kDownloadBytes)
      state.SkipWithError("the download did not arrive whole");
    line.reset();  // hangs up; the door is ended by its PID
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}

void BM_ZmodemDownloadThroughTheDoorOnAPty(benchmark::State& state) {
  DownloadThroughTheDoor(state, Carrier::kPty);
}
BENCHMARK(BM_ZmodemDownloadThroughTheDoorOnAPty)->Apply(FiveTransfers);

void BM_ZmodemDownloadThroughTheDoorOnTelnet(benchmark::State& state) {
  DownloadThroughTheDoor(state, Carrier::kTelnet);
}
BENCHMARK(BM_ZmodemDownloadThroughTheDoorOnTelnet)->Apply(FiveTransfers);

// The same file from sz on a pty's slave (raw, as the door leaves its line) to rz on the master.
void BM_ZmodemDownloadStraightOverAPtyPair(benchmark::State& state) {
  if (!OnPath("sz") || !OnPath("rz")) return state.SkipWithError("lrzsz is not installed");
  platform::testing::TemporaryDirectory sender{"sender"};
  platform::testing::TemporaryDirectory receiver{"receiver"};
  platform::testing::WriteTestFile(sender.path() + "/ownerkit.zip", HostileBytes(kDownloadBytes));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(receiver.path() + "/ownerkit.zip");
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return state.SkipWithError("pty");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Each program holds only its own end, as the door and the caller do.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // sz starts on its own and is waited for after rz.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, sender.path().c_str());
    std::vector<std::string> args{"sz", "ownerkit.zip"};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "sz", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return state.SkipWithError("sz did not start");
    platform::RunRequest receive;
    receive.argv = {"rz", "--restricted"};
    receive.workingDirectory = receiver.path();
    receive.stdinFd = master;
    receive.stdoutFd = master;
    receive.stderrFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    state.ResumeTiming();
    const int status = platform::RealProcesses().Run(receive);
    state.PauseTiming();
    waitpid(pid, nullptr, 0);
    close(master);
    close(slave);
    close(receive.stderrFd);
    if (status != 0) state.SkipWithError("rz failed");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_ZmodemDownloadStraightOverAPtyPair)->Apply(FiveTransfers);

}  // namespace
}  // namespace mall::testing
