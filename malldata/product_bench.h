// For benchmarks: large product files, each built once per run under TMPDIR and removed at exit,
// and the timing of an outside program (grep, rg) over the same file as a reference.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "malldata/product.h"
#include "platform/processes.h"
#include "platform/text.h"

namespace malldata::bench {

inline constexpr int kLargeProductCount = 100000;
inline constexpr int kHugeProductCount = 1000000;  // 513 MB
// The departments of the built files, one product in ten each.
inline constexpr const char* kDepartments[] = {"Toys",  "Books",  "Garden", "Kitchen", "Tools",
                                               "Music", "Sports", "Office", "Games",   "Lamps"};
// Search words: one in the description of about one product in a hundred (in mixed case), and
// one found nowhere.
inline constexpr const char* kWords[] = {"TELESCOPE", "ZEPPELIN"};

// Writes `count` products to `file`: descriptions of common words, the word TELESCOPE in about one
// product of a hundred, departments in turn.
inline void WriteProductFile(const std::string& file, int count) {
  const char* words[] = {"red",  "Blue",   "wooden", "brass", "lamp", "chair", "book", "map",
                         "kite", "Garden", "tool",   "set",   "of",   "with",  "and",  "classic"};
  std::mt19937 random(42);
  // Written a thousand products at a time, so that building it leaves the memory of a benchmark
  // that measures its own as it was.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    malldata::ProductRecord p;
    p.stockNumber = platform::FitText("P" + std::to_string(i), 10);
    p.department = platform::FitText(kDepartments[i % 10], 30);
    for (std::string& line : p.description) {
      std::string text;
      while (text.size() < 60) text += std::string(words[random() % 16]) + " ";
      line = platform::FitText(text, 80);
    }
    if (random() % 100 == 0) {
      p.description[random() % 5].replace(20, 9, (random() % 2) ? "Telescope" : "TELESCOPE");
    }
    p.inventory = 5;
    bytes += malldata::SerializeProduct(p);
    if (bytes.size() >= 1000 * malldata::kProductRecordSize || i + 1 == count) {
      if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
      }
      bytes.clear();
    }
  }
  close(fd);
}

// The product file of `count` products, built on first use.
inline const std::string& ProductFile(int count) {
  static std::map<int, std::string> files;
  auto [it, added] = files.try_emplace(count);
  if (added) {
    const char* tmp = std::getenv("TMPDIR");
    it->second = std::string((tmp && *tmp) ? tmp : "/tmp") + "/product_bench." +
                 std::to_string(getpid()) + "." + std::to_string(count) + ".DPT";
    WriteProductFile(it->second, count);
    if (files.size() == 1) {
      std::atexit([] {
        for (const auto& [n, path] : files) std::filesystem::remove(path);
      });
    }
  }
  return it->second;
}

inline const std::string& LargeProductFile() { return ProductFile(kLargeProductCount); }

// Runs `argv` (a program and its arguments) once per iteration, its output discarded: the time of
// a whole run of it, start-up included. Exit status 1 (grep and rg: no match) is no error.
inline void TimeProgram(benchmark::State& state, const std::vector<std::string>& argv) {
  platform::RealProcesses processes;
  const int devNull = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    platform::RunRequest request;
    request.argv = argv;
    request.stdoutFd = devNull;
    request.stderrFd = devNull;
    const int status = processes.Run(request);
    if (status < 0 || status > 1) state.SkipWithError((argv[0] + " could not run").c_str());
  }
  close(devNull);
}

// Benchmarks to be read side by side: for each row of arguments, each of them in turn, so that
// the figures of one row share a moment of the machine's load.
struct NamedBenchmark {
  const char* name;
  void (*run)(benchmark::State&);
};
inline bool RegisterSideBySide(const std::vector<NamedBenchmark>& benchmarks,
                               const std::vector<std::vector<int64_t>>& rows) {
  for (const std::vector<int64_t>& args : rows) {
    for (const NamedBenchmark& b : benchmarks) {
      benchmark::RegisterBenchmark(b.name, b.run)
          ->Args(args)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  return true;
}

// The rows of a search benchmark: both file sizes, each with both words.
inline const std::vector<std::vector<int64_t>> kSearchRows = {{kLargeProductCount, 0},
                                                              {kLargeProductCount, 1},
                                                              {kHugeProductCount, 0},
                                                              {kHugeProductCount, 1}};

}  // namespace malldata::bench
