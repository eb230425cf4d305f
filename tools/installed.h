// Where an installed mallutil finds the package's shared data: <prefix>/share/storevia beside the
// <prefix>/bin it runs from.
#pragma once

#include <string>

namespace tools {

// "<prefix>/share/storevia/<name>" when it exists, else "".
std::string InstalledData(const std::string& name);

}  // namespace tools
