// For tests: a whole file read into a string and a string written out as a whole file or added
// at its end, byte for byte.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace platform::testing {

// The file's bytes; empty when it is missing or cannot be read.
inline std::string ReadTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` as the file's whole contents, replacing what was there; false when that failed.
inline bool WriteTestFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// Adds `bytes` at the end of the file (created when missing); false when that failed.
inline bool AppendTestFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace platform::testing
