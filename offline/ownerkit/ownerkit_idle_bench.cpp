// What the built ownerkit costs while the owner reads its main menu: its wake-ups and CPU time a
// minute on a real 80 x 25 terminal (tmux), from /proc, with the load average beside them.
// STOREVIA_BENCH_IDLE_SECONDS (60) sets how long it idles.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/mall/mall_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/processcost_testing.h"
#include "platform/tmux_testing.h"

namespace ownerkit {
namespace {

void BM_IdleOwnerkitAtItsMainMenu(benchmark::State& state) {
  const char* setting = std::getenv("STOREVIA_BENCH_IDLE_SECONDS");
  const int seconds = setting != nullptr && std::atoi(setting) > 0 ? std::atoi(setting) : 60;
  const std::string program = platform::testing::BuiltProgram("ownerkit");
  if (!platform::testing::TmuxWindow::Available()) return state.SkipWithError("no tmux");
  for (auto _ : state) {
    mall::testing::MallDir mall;
    mall.AddStore("SHOP9", mall::testing::MakeStore("Tea House"), "Springfield, IL");
    platform::testing::TmuxWindow tmux(mall.path(), "ownerkit-idle", "set -g status off\n");
    if (!tmux.Start("exec '" + program + "'")) return state.SkipWithError("tmux did not start");
    if (!tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"}))
      return state.SkipWithError("no opening screen");
    tmux.Keys("Enter");
    if (!tmux.WaitForSettledScreen({"CODE [NOT PASSWORD]"})) return state.SkipWithError("no code");
    tmux.Keys("-l SHOP9");
    tmux.Keys("Enter");
    if (!tmux.WaitForSettledScreen({"MAIN MENU"})) return state.SkipWithError("no main menu");
    const pid_t pid = std::atoi(tmux.Format("#{pane_pid}").c_str());
    const platform::testing::ProcessSample cost = platform::testing::IdleCost(pid, seconds);
    if (!cost.ok) return state.SkipWithError("/proc could not be read");
    const double perMinute = 60.0 / seconds;
    state.counters["wakeups_per_min"] = static_cast<double>(cost.wakeups) * perMinute;
    state.counters["cpu_ms_per_min"] = cost.cpuSeconds * 1000 * perMinute;
    state.counters["load1"] = platform::testing::LoadAverage();
  }
}
BENCHMARK(BM_IdleOwnerkitAtItsMainMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace ownerkit
