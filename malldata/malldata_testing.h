// Helpers for the malldata tests: a temporary mall directory and hand-built byte strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "platform/dosfs.h"
#include "platform/files_testing.h"
#include "platform/tempdir_testing.h"

namespace malldata::testing {

// Bytes given as numbers, e.g. Bytes({0x00, 0x00, 0x20, 0x40}).
inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Copies `bytes` into `buffer` at `offset`.
inline void Place(std::string& buffer, size_t offset, const std::string& bytes) {
  buffer.replace(offset, bytes.size(), bytes);
}

// A fresh directory under TMPDIR, removed at the end of the test.
class MallDirTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  platform::DosPath In(const std::string& name) const { return platform::DosPath(dir_, name); }
  void WriteRaw(const std::string& name, const std::string& bytes) const {
    platform::testing::WriteTestFile(dir_ + "/" + name, bytes);
  }
  std::string ReadRaw(const std::string& name) const {
    return platform::testing::ReadTestFile(dir_ + "/" + name);
  }

  platform::testing::TemporaryDirectory temporary_{"malldata_test"};
  const std::string dir_ = temporary_.path();
};

}  // namespace malldata::testing
