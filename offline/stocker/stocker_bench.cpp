// The editor's keyword search and forward listing over a 100,000-product file, answered at every
// product, beside grep -c and grep -ci of the same word over the same file, all in this run.
// Counters: first_screen_ms is the time from the typed answer to the first product on the
// screen; the benchmark's own time runs to the last match (the search) or the last product (the
// listing); rss_growth_kb is how much the peak memory grew while searching.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "malldata/product_bench.h"
#include "offline/stocker/listing.h"
#include "platform/processes.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr const char* kWords[] = {"TELESCOPE", "ZEPPELIN"};  // in 1 product of 100; in none

// Keys from a fixed script, then Enter at every poll; notes when poll `markAt` comes.
class ScriptScreen : public platform::TextScreen {
 public:
  ScriptScreen(platform::Clock& clock, std::string script, size_t markAt)
      : TextScreen(clock), script_(std::move(script)), markAt_(markAt) {}
  std::string InKey() override {
    if (polls_++ == markAt_) marked_ = Steady::now();
    if (next_ < script_.size()) return std::string(1, script_[next_++]);
    return platform::keys::kEnter;
  }
  void WaitForInput(int) override {}
  void Tone(int, int) override {}
  Steady::time_point marked() const { return marked_; }

 private:
  std::string script_;
  size_t next_ = 0;
  size_t polls_ = 0;
  size_t markAt_;
  Steady::time_point marked_{};
};

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the list menu with `typed` (the mode, the answer and their Enters), `answers` Enters at
// the products and the end, then "5" back to the main menu; returns the seconds to the first
// product.
double RunList(const std::string& typed, int answers) {
  const std::filesystem::path file = malldata::bench::LargeProductFile();
  platform::TestClock clock;
  const std::string script = typed + std::string(static_cast<size_t>(answers), '\r') + "5\r";
  ScriptScreen screen(clock, script, typed.size());
  stocker::Session session(screen, file.stem().string(), file.parent_path().string());
  const auto start = Steady::now();
  stocker::ListProducts(session);
  return std::chrono::duration<double>(screen.marked() - start).count();
}

void BM_StockerKeywordSearch(benchmark::State& state) {
  const char* word = kWords[state.range(0)];
  const int matches =
      *malldata::CountEditorKeywordMatches(malldata::bench::LargeProductFile(), word);
  const long before = PeakKilobytes();
  double firstScreen = 0;
  for (auto _ : state) {
    // The answers: one at each match and one at "End of Products".
    firstScreen += RunList("4\r" + std::string(word) + "\r", matches + 1);
  }
  state.counters["matches"] = matches;
  state.counters["first_screen_ms"] = 1000 * firstScreen / static_cast<double>(state.iterations());
  state.counters["rss_growth_kb"] = static_cast<double>(PeakKilobytes() - before);
}
BENCHMARK(BM_StockerKeywordSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan alone, without the screens.
void BM_EditorKeywordScan(benchmark::State& state) {
  int matches = 0;
  for (auto _ : state) {
    matches = *malldata::CountEditorKeywordMatches(malldata::bench::LargeProductFile(),
                                                   kWords[state.range(0)]);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = matches;
}
BENCHMARK(BM_EditorKeywordScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StockerForwardList(benchmark::State& state) {
  double firstScreen = 0;
  for (auto _ : state) {
    firstScreen += RunList("2\r1\r", malldata::bench::kLargeProductCount + 1);
  }
  state.counters["first_screen_ms"] = 1000 * firstScreen / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StockerForwardList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Arg: the word; second arg 1 for grep -ci (any case, as the editor searches), 0 for grep -c.
void BM_Grep(benchmark::State& state) {
  const std::string& file = malldata::bench::LargeProductFile();
  platform::RealProcesses processes;
  const int devNull = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    platform::RunRequest request;
    request.argv = {"grep", state.range(1) ? "-ci" : "-c", kWords[state.range(0)], file};
    request.stdoutFd = devNull;
    const int status = processes.Run(request);
    if (status < 0 || status > 1) state.SkipWithError("grep could not run");
  }
  close(devNull);
}
BENCHMARK(BM_Grep)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
