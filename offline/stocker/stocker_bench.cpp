// The editor's keyword search over product files of 100,000 and 1,000,000 products, answered at
// every match, and its forward listing of the smaller one, beside rg -c -i and grep -c / -ci of
// the same word over the same file, all in this run (each search and its references one after
// another). Counters: first_screen_ms is the time from the typed answer to the first product on
// the screen; the benchmark's own time runs to the last match (the search) or the last product
// (the listing); rss_growth_kb is how much the peak memory grew while searching.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "malldata/product.h"
#include "malldata/product_bench.h"
#include "offline/stocker/listing.h"
#include "offline/stocker/session.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "platform/textscreen.h"

namespace {

using Steady = std::chrono::steady_clock;

using malldata::bench::kWords;  // in 1 product of 100; in none
using malldata::bench::ProductFile;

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
double RunList(const std::filesystem::path& file, const std::string& typed, int answers) {
  platform::TestClock clock;
  const std::string script = typed + std::string(static_cast<size_t>(answers), '\r') + "5\r";
  ScriptScreen screen(clock, script, typed.size());
  stocker::Session session(screen, file.stem().string(), file.parent_path().string());
  const auto start = Steady::now();
  stocker::ListProducts(session);
  return std::chrono::duration<double>(screen.marked() - start).count();
}

// Args: the product count, then the word.
void BM_StockerKeywordSearch(benchmark::State& state) {
  const std::string& file = ProductFile(static_cast<int>(state.range(0)));
  const char* word = kWords[state.range(1)];
  const int matches = *malldata::CountEditorKeywordMatches(platform::DosPath(file), word);
  const long before = PeakKilobytes();
  double firstScreen = 0;
  for (auto _ : state) {
    // The answers: one at each match and one at "End of Products".
    firstScreen += RunList(file, "4\r" + std::string(word) + "\r", matches + 1);
  }
  state.counters["matches"] = matches;
  state.counters["first_screen_ms"] = 1000 * firstScreen / static_cast<double>(state.iterations());
  state.counters["rss_growth_kb"] = static_cast<double>(PeakKilobytes() - before);
}

// The scan alone, without the screens, counting the matches.
void BM_EditorKeywordScan(benchmark::State& state) {
  const platform::DosPath file(ProductFile(static_cast<int>(state.range(0))));
  int matches = 0;
  for (auto _ : state) {
    platform::Result<int> counted =
        malldata::CountEditorKeywordMatches(file, kWords[state.range(1)]);
    if (!counted) state.SkipWithError(counted.failure().detail.c_str());
    matches = counted ? *counted : 0;
  }
  state.counters["matches"] = matches;
}

void BM_RipgrepCountIgnoreCase(benchmark::State& state) {
  malldata::bench::TimeProgram(state, {"rg", "-c", "-i", kWords[state.range(1)],
                                       ProductFile(static_cast<int>(state.range(0)))});
}

void BM_GrepCount(benchmark::State& state) {
  malldata::bench::TimeProgram(
      state, {"grep", "-c", kWords[state.range(1)], ProductFile(static_cast<int>(state.range(0)))});
}

void BM_GrepCountIgnoreCase(benchmark::State& state) {
  malldata::bench::TimeProgram(state, {"grep", "-c", "-i", kWords[state.range(1)],
                                       ProductFile(static_cast<int>(state.range(0)))});
}

const bool registered =
    malldata::bench::RegisterSideBySide({{"BM_StockerKeywordSearch", BM_StockerKeywordSearch},
                                         {"BM_EditorKeywordScan", BM_EditorKeywordScan},
                                         {"BM_RipgrepCountIgnoreCase", BM_RipgrepCountIgnoreCase},
                                         {"BM_GrepCount", BM_GrepCount},
                                         {"BM_GrepCountIgnoreCase", BM_GrepCountIgnoreCase}},
                                        malldata::bench::kSearchRows);

void BM_StockerForwardList(benchmark::State& state) {
  double firstScreen = 0;
  for (auto _ : state) {
    firstScreen += RunList(malldata::bench::LargeProductFile(), "2\r1\r",
                           malldata::bench::kLargeProductCount + 1);
  }
  state.counters["first_screen_ms"] = 1000 * firstScreen / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StockerForwardList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
