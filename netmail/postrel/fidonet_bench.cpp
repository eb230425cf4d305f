// The three-BBS network end to end through binkd and CrashMail II: 1,000 orders from A and B to
// the stores' home C and 100 store updates from C to A and B, carried until the network is quiet.
// The time of each program is reported beside the whole.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "malldata/orderform.h"
#include "netmail/postrel/fidonet_testing.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace postrel {
namespace {

using namespace postrel::testing;

constexpr int kStores = 1000;
constexpr int kUpdates = 100;
constexpr int A = 0, B = 1, C = 2;

using SteadyClock = std::chrono::steady_clock;

std::string Code(int i) { return "S" + std::to_string(i); }

void BM_ThreeBbsOrdersAndUpdates(benchmark::State& state) {
  if (!FidoNet::Available()) {
    state.SkipWithError("binkd and crashmail are needed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder folder;
    FidoNet net(folder.path());
    if (std::string problem = net.Start(); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
    // C is the home of every store; every mall knows them. A and B have an order for each.
    const std::string products(513 * 40, 'p');
    for (int i = 0; i < kStores; ++i) {
      for (int bbs : {A, B, C}) net.Mall(bbs).AddStore(Code(i), net.Mall(C).address);
      WriteFile(net.Mall(C).MallFile(Code(i) + ".DPT"), products);
      const int from = i % 2 == 0 ? A : B;
      (void)malldata::AppendTextLocked(DosPath(net.Mall(from).MallFile(Code(i) + ".ORD")),
                                       "\x01\r\n---- NEW ORDER ----\r\nBusiness: " + Code(i) +
                                           "\r\n" + std::string(600, 'o') + "\r\n");
    }
    for (int i = 0; i < kUpdates; ++i) net.Mall(C).RequestUpdate(Code(i));
    platform::RealClock clock;
    RecordingScreen screen;
    double postrelSeconds = 0, crashmailSeconds = 0, binkdSeconds = 0;
    bool failed = false;
    auto timed = [](double& seconds, const std::function<bool()>& work) {
      const auto start = SteadyClock::now();
      bool done = work();
      seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
      return done;
    };
    auto postrel = [&](int bbs) {
      failed |= !timed(postrelSeconds, [&] {
        screen = RecordingScreen();
        return net.Postrel(bbs, clock, screen).exitStatus == 0;
      });
    };
    auto crashmail = [&](int bbs, const char* what) {
      failed |= !timed(crashmailSeconds, [&] { return net.CrashMail(bbs, what) == 0; });
    };
    auto poll = [&](int bbs) {
      failed |= !timed(binkdSeconds, [&] { return net.Poll(bbs) == 0; });
    };
    state.ResumeTiming();

    // Two rounds of the schedule on every BBS: the orders and the update go out and are taken
    // in; A and B pass the update to each other and stop there.
    for (int round = 0; round < 2; ++round) {
      for (int bbs : {A, B, C}) {
        crashmail(bbs, "TOSS");
        postrel(bbs);
        crashmail(bbs, "SCAN");
        poll(bbs);
      }
    }
    for (int bbs : {A, B, C}) {
      crashmail(bbs, "TOSS");
      postrel(bbs);
    }

    state.PauseTiming();
    Result<std::vector<std::string>> orders =
        malldata::ReadStoreOrders(DosPath(net.Mall(C).MallFile(Code(1) + ".ORD")));
    const bool arrived = orders && orders->size() == 1 &&
                         net.Mall(A).Messages().size() > 0 &&  // CrashMail's 1.msg at least
                         ReadFile(net.Mall(B).MallFile(Code(kUpdates - 1) + ".DPT")) == products &&
                         FilesBelow(net.Mall(C).inbound).empty();
    if (failed || !arrived) state.SkipWithError("the network did not carry everything");
    state.counters["postrel_s"] = postrelSeconds;
    state.counters["crashmail_s"] = crashmailSeconds;
    state.counters["binkd_s"] = binkdSeconds;
    net.Stop();
    state.ResumeTiming();
  }
  state.counters["orders"] = kStores;
  state.counters["updates"] = kUpdates;
}
BENCHMARK(BM_ThreeBbsOrdersAndUpdates)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace postrel
