// The guide's round on the guide's full mesh of three BBSes with a backlog: 1,000 orders placed on
// The Lighthouse and The North Shore for 1,000 stores homed on The South Harbour, and 100 of those
// stores updated at their home. Reported: the time of each BBS's first round (the backlog round)
// and of all rounds until nothing is on its way, and the rounds that took.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "netmail/postrel/postrel_testing.h"
#include "network/guidenet_testing.h"

namespace network::testing {
namespace {

constexpr int kStores = 1000;
constexpr int kUpdates = 100;

void BM_GuideRoundWithABacklog(benchmark::State& state) {
  if (!GuideNetwork::Available()) {
    state.SkipWithError("binkd, crashmail or the built postrel is missing");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    postrel::testing::TempFolder root;
    GuideNetwork net(root.path(), GuideBbses("mesh"));
    if (std::string problem = net.Start(); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
    const int lighthouse = net.IndexOf("lighthouse"), north = net.IndexOf("north"),
              south = net.IndexOf("south");
    const std::string products(513 * 40, 'p');
    for (int i = 0; i < kStores; ++i) {
      const std::string code = "S" + std::to_string(i);
      net.AddStoreEverywhere(code, south, products);
      net.PlaceOrder(i % 2 == 0 ? lighthouse : north, code, code + "-order", 600);
    }
    for (int i = 0; i < kUpdates; ++i) {
      net.UpdateStore("S" + std::to_string(i), south, products + "version 2");
    }
    state.ResumeTiming();

    using SteadyClock = std::chrono::steady_clock;
    double firstRound[3] = {0, 0, 0};
    int rounds = 0, failedRounds = 0;
    const auto start = SteadyClock::now();
    for (int period = 1; period <= 8; ++period) {
      for (int bbs : {lighthouse, north, south}) {
        const auto begin = SteadyClock::now();
        std::string output;
        failedRounds += net.Round(bbs, &output, std::chrono::seconds(600)) != 0;
        if (period == 1) {
          firstRound[bbs] = std::chrono::duration<double>(SteadyClock::now() - begin).count();
        }
        ++rounds;
      }
      if (period >= 2 && net.InFlight().empty()) break;
    }
    const double all = std::chrono::duration<double>(SteadyClock::now() - start).count();
    state.PauseTiming();
    int arrived = 0;
    for (int i = 0; i < kStores; ++i) {
      arrived += static_cast<int>(net.OrderIds(south, "S" + std::to_string(i)).size());
    }
    state.counters["first_round_lighthouse_s"] = firstRound[lighthouse];
    state.counters["first_round_north_s"] = firstRound[north];
    state.counters["first_round_south_s"] = firstRound[south];
    state.counters["all_rounds_s"] = all;
    state.counters["rounds"] = rounds;
    state.counters["failed_rounds"] = failedRounds;
    state.counters["orders_arrived"] = arrived;
    state.counters["still_on_its_way"] = !net.InFlight().empty();
    net.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GuideRoundWithABacklog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace network::testing
