// POPLIST with 10,000 items on the test screen: the cost of opening the list and of one key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "offline/toolkit/poplist.h"
#include "platform/clock.h"
#include "platform/textscreen.h"

namespace toolkit {
namespace {

constexpr int kItems = 10000;
constexpr int kVisible = 15;
constexpr int kKeysPerRun = 1000;

// Items whose first letters run A to Z over and over; only items 1 and 5001 begin with "#".
std::vector<std::string> Items() {
  std::vector<std::string> items;
  for (int k = 1; k <= kItems; ++k) {
    std::string name(1, static_cast<char>('A' + k % 26));
    name += " product " + std::to_string(k);
    items.push_back(name);
  }
  items[0][0] = '#';
  items[5000][0] = '#';
  return items;
}

void RunList(benchmark::State& state, const std::string& key, int keys) {
  const std::vector<std::string> items = Items();
  platform::TestClock clock;
  platform::TestTextScreen screen(clock);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < keys; ++i) screen.PushKey(key);
    screen.PushKey(platform::keys::kEscape);
    screen.ClearTones();
    state.ResumeTiming();
    int shadow = 1, choice = 1, status = 0;
    POPLIST(screen, "PRODUCTS", kVisible, kItems, items, 1, 7, 14, 1, "0", shadow, choice, status);
    benchmark::DoNotOptimize(choice);
  }
  if (keys > 0) {
    state.counters["per_key"] = benchmark::Counter(
        keys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
}

void BM_PoplistOpenAndEscape(benchmark::State& state) { RunList(state, "", 0); }
void BM_PoplistDown(benchmark::State& state) { RunList(state, platform::keys::kDown, kKeysPerRun); }
void BM_PoplistPageDown(benchmark::State& state) {
  RunList(state, platform::keys::kPageDown, kKeysPerRun);
}
// The next match is at most 26 items on.
void BM_PoplistSearchNear(benchmark::State& state) { RunList(state, "a", kKeysPerRun); }
// The next match is 5,000 items on, round the end of the list half of the time.
void BM_PoplistSearchFar(benchmark::State& state) { RunList(state, "#", kKeysPerRun); }

BENCHMARK(BM_PoplistOpenAndEscape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoplistDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoplistPageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoplistSearchNear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoplistSearchFar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace toolkit
