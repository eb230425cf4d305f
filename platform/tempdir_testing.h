// For tests: a fresh directory under TMPDIR (or /tmp), or under a folder the test names,
// removed with everything in it when the object goes.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::testing {

class TemporaryDirectory {
 public:
  // `prefix` names the test in the directory's name ("<prefix>.XXXXXX"); path() is empty when
  // the directory could not be made.
  explicit TemporaryDirectory(const std::string& prefix) : TemporaryDirectory(prefix, TmpDir()) {}
  // The same inside `parent` (a small disk's mount point, say).
  TemporaryDirectory(const std::string& prefix, const std::string& parent) {
    std::string pattern = parent + "/" + prefix + ".XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  static std::string TmpDir() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
  }

  std::string path_;
};

}  // namespace platform::testing
