// What the fuzz targets share: a broken invariant aborts, so libFuzzer keeps the input that broke
// it; the input as bytes, and as a file for the readers that take one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/tempdir_testing.h"

namespace platform {

inline void FuzzCheck(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view FuzzBytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Writes `bytes` as the file `name` of a temporary folder kept for the process and returns its
// path. Written plainly: a synced replacement would take most of the fuzzing time.
inline std::string FuzzFile(std::string_view name, std::string_view bytes) {
  static testing::TemporaryDirectory directory("fuzz");
  const std::string path = directory.path() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FuzzCheck(out.good());
  return path;
}

}  // namespace platform
