// What the fuzz targets share: a broken invariant aborts, so libFuzzer keeps the input that broke
// it; the input as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace platform {

inline void FuzzCheck(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view FuzzBytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace platform
