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
#include "platform/processes.h"

namespace {

constexpr int kProducts = 100000;
// Args: 0 searches the keyword of about one product in a hundred, 1 a word found nowhere (grep
// then has to read the whole file: the product file has no line ends, so grep -c stops at the
// first match of its one long "line").
constexpr const char* kWords[] = {"TELESCOPE", "ZEPPELIN"};

// Builds the product file once: descriptions of common words, the keyword in about one
// product of a hundred, in mixed case.
const std::string& ProductFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string file = std::string((tmp && *tmp) ? tmp : "/tmp") + "/keyword_bench." +
                       std::to_string(getpid()) + ".DPT";
    const char* words[] = {"red", "Blue", "wooden", "brass", "lamp", "chair", "book", "map",
                           "kite", "Garden", "tool", "set", "of", "with", "and", "classic"};
    std::mt19937 random(42);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(kProducts) * malldata::kProductRecordSize);
    for (int i = 0; i < kProducts; ++i) {
      malldata::ProductRecord p;
      p.stockNumber = malldata::FitText("P" + std::to_string(i), 10);
      for (std::string& line : p.description) {
        std::string text;
        while (text.size() < 60) text += std::string(words[random() % 16]) + " ";
        line = malldata::FitText(text, 80);
      }
      if (random() % 100 == 0) {
        p.description[random() % 5].replace(20, 9, (random() % 2) ? "Telescope" : "TELESCOPE");
      }
      p.inventory = 5;
      bytes += malldata::SerializeProduct(p);
    }
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    close(fd);
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  return path;
}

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
