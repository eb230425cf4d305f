// The door's keyword search over large product files (100,000 and 1,000,000 products), beside
// rg -c -i and grep -ci of the same word over the same file, all measured in this run. The files
// are written in this run, so every figure is of a file in the page cache.
// Args: the product count, then the word (0: in about one product of a hundred, 1: in none).
// The product file has no line ends, so rg -c and grep -c stop at the first match of their one
// long "line" and then look for its end; with the word found nowhere they read every byte.
#include <algorithm>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "malldata/product.h"
#include "malldata/product_bench.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace {

using malldata::bench::kWords;
using malldata::bench::ProductFile;

// The scan of the door's keyword search, counting the matches (the door reads the file afresh
// after each match it shows, as the caller answers).
void BM_DoorKeywordScan(benchmark::State& state) {
  const platform::DosPath file(ProductFile(static_cast<int>(state.range(0))));
  const char* word = kWords[state.range(1)];
  int matches = 0;
  for (auto _ : state) {
    platform::Result<int> counted = malldata::CountKeywordMatches(file, word);
    if (!counted) state.SkipWithError(counted.failure().detail.c_str());
    matches = counted ? *counted : 0;
  }
  state.counters["matches"] = matches;
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<int64_t>(malldata::kProductRecordSize));
}

void BM_RipgrepCountIgnoreCase(benchmark::State& state) {
  const std::string& file = ProductFile(static_cast<int>(state.range(0)));
  malldata::bench::TimeProgram(state, {"rg", "-c", "-i", kWords[state.range(1)], file});
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<int64_t>(malldata::kProductRecordSize));
}

void BM_GrepCountIgnoreCase(benchmark::State& state) {
  const std::string& file = ProductFile(static_cast<int>(state.range(0)));
  malldata::bench::TimeProgram(state, {"grep", "-c", "-i", kWords[state.range(1)], file});
  state.SetBytesProcessed(state.iterations() * state.range(0) *
                          static_cast<int64_t>(malldata::kProductRecordSize));
}

const bool registered =
    malldata::bench::RegisterSideBySide({{"BM_DoorKeywordScan", BM_DoorKeywordScan},
                                         {"BM_RipgrepCountIgnoreCase", BM_RipgrepCountIgnoreCase},
                                         {"BM_GrepCountIgnoreCase", BM_GrepCountIgnoreCase}},
                                        malldata::bench::kSearchRows);

}  // namespace
