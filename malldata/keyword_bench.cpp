// The door's keyword search over a large product file, beside grep -ci of the same word over
// the same file, both measured in this run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "malldata/product.h"
#include "malldata/product_bench.h"
#include "platform/processes.h"

namespace {

constexpr int kProducts = malldata::bench::kLargeProductCount;
// Args: 0 searches the keyword of about one product in a hundred, 1 a word found nowhere (grep
// then has to read the whole file: the product file has no line ends, so grep -c stops at the
// first match of its one long "line").
constexpr const char* kWords[] = {"TELESCOPE", "ZEPPELIN"};

const std::string& ProductFile() { return malldata::bench::LargeProductFile(); }

void BM_KeywordScan(benchmark::State& state) {
  const std::string& file = ProductFile();
  int matches = 0;
  for (auto _ : state) {
    matches = *malldata::CountKeywordMatches(platform::DosPath(file), kWords[state.range(0)]);
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = matches;
  state.SetBytesProcessed(state.iterations() * kProducts *
                          static_cast<int64_t>(malldata::kProductRecordSize));
}
BENCHMARK(BM_KeywordScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepCi(benchmark::State& state) {
  const std::string& file = ProductFile();
  platform::RealProcesses processes;
  int devNull = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    platform::RunRequest request;
    request.argv = {"grep", "-ci", kWords[state.range(0)], file};
    request.stdoutFd = devNull;
    int status = processes.Run(request);
    if (status < 0 || status > 1) state.SkipWithError("grep could not run");
  }
  close(devNull);
  state.SetBytesProcessed(state.iterations() * kProducts *
                          static_cast<int64_t>(malldata::kProductRecordSize));
}
BENCHMARK(BM_GrepCi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
