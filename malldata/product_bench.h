// For benchmarks: one large product file, built once per run under TMPDIR and removed at exit.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "malldata/product.h"

namespace malldata::bench {

inline constexpr int kLargeProductCount = 100000;

// Builds the product file once: descriptions of common words, the keyword in about one
// product of a hundred, in mixed case.
inline const std::string& LargeProductFile() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string file = std::string((tmp && *tmp) ? tmp : "/tmp") + "/product_bench." +
                       std::to_string(getpid()) + ".DPT";
    const char* words[] = {"red",  "Blue",   "wooden", "brass", "lamp", "chair", "book", "map",
                           "kite", "Garden", "tool",   "set",   "of",   "with",  "and",  "classic"};
    std::mt19937 random(42);
    // Written a thousand products at a time, so that building it leaves the memory of a
    // benchmark that measures its own as it was.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    std::string bytes;
    for (int i = 0; i < kLargeProductCount; ++i) {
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
      if (bytes.size() >= 1000 * malldata::kProductRecordSize || i + 1 == kLargeProductCount) {
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
          std::abort();
        }
        bytes.clear();
      }
    }
    close(fd);
    std::atexit([] { std::filesystem::remove(path); });
    return file;
  }();
  return path;
}

}  // namespace malldata::bench
