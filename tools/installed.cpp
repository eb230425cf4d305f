#include "tools/installed.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tools {

std::string InstalledData(const std::string& name) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  self[length] = '\0';
  const std::filesystem::path data =
      std::filesystem::path(self).parent_path().parent_path() / "share" / "storevia" / name;
  std::error_code error;
  return std::filesystem::exists(data, error) ? data.string() : "";
}

}  // namespace tools
