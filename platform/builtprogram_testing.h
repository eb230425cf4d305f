// For tests, benchmarks and test kits that start the programs of their own build: each names the
// programs it runs in its CMakeLists.txt (`PROGRAMS` of storevia_test and storevia_bench, or
// storevia_built_programs for a test kit), which builds them first and hands their paths to it
// here.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#ifndef STOREVIA_BUILT_PROGRAMS
#error "only tests, benchmarks and test kits that name their PROGRAMS in CMake find built programs"
#endif

namespace platform::testing {

// The path of `name` in `programs` ("name=path|name=path|..."), or empty.
inline std::string ProgramIn(std::string_view programs, std::string_view name) {
  while (!programs.empty()) {
    const size_t end = programs.find('|');
    const std::string_view entry = programs.substr(0, end);
    const size_t equals = entry.find('=');
    if (equals != std::string_view::npos && entry.substr(0, equals) == name)
      return std::string(entry.substr(equals + 1));
    programs = end == std::string_view::npos ? std::string_view() : programs.substr(end + 1);
  }
  return "";
}

// Each test, benchmark or test kit has programs of its own: the unnamed namespace keeps the
// lookup of one from being taken for another's when they are linked together.
namespace {

// The built program `name` (its target: "shopdoor", "postrel", "mallutil", ...), an absolute
// path. A name the test did not list among its PROGRAMS is a mistake in the test: it throws.
inline std::string BuiltProgram(std::string_view name) {
  std::string path = ProgramIn(STOREVIA_BUILT_PROGRAMS, name);
  if (path.empty())
    throw std::logic_error(std::string(name) + " is not among the PROGRAMS of this test");
  return path;
}

}  // namespace

}  // namespace platform::testing
