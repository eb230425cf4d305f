#include "platform/settings.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

constexpr std::array<std::string_view, 6> kBbsVariables = {"PCBDRIVE", "PCBDIR", "PCBNODE",
                                                           "WCNODEID", "PCBDAT", "IRQ"};

// The N of "STOREVIA_COM<N>": a whole number from 1 up, or 0.
int PortNumberOf(std::string_view digits) {
  int number = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
    return 0;
  return number > 0 ? number : 0;
}

}  // namespace

std::string Settings::Bbs(const std::string& name) const {
  const auto found = bbsVariables.find(name);
  return found != bbsVariables.end() ? found->second : std::string();
}

Settings SettingsFromEnvironment(const char* const* environment) {
  Settings settings;
  std::string ownShell;
  std::string chosenShell;
  for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals + 1 == text.size()) continue;
    const std::string_view name = text.substr(0, equals);
    const std::string value(text.substr(equals + 1));
    constexpr std::string_view kDrive = "STOREVIA_DRIVE_";
    constexpr std::string_view kPort = "STOREVIA_COM";
    if (name == "STOREVIA_COMM") {
      settings.comm = value;
    } else if (name.starts_with(kDrive) && name.size() == kDrive.size() + 1) {
      if (const char letter = name.back(); letter >= 'A' && letter <= 'Z')
        settings.driveRoots[letter] = value;
    } else if (name.starts_with(kPort)) {
      if (const int port = PortNumberOf(name.substr(kPort.size())); port > 0)
        settings.comDevices[port] = value;
    } else if (name == "STOREVIA_CALLER_CHARSET") {
      settings.callerCharset = value;
    } else if (name == "STOREVIA_SCRAMBLE_KEY") {
      settings.scrambleKey = value;
    } else if (name == "STOREVIA_SHELL") {
      chosenShell = value;
    } else if (name == "SHELL") {
      ownShell = value;
    } else if (name == "STOREVIA_NETMAIL_FIRST") {
      settings.netmailFirst = value;
    } else if (name == "STOREVIA_TOSSER_COPIES") {
      settings.tosserCopies = value;
    } else if (name == "STOREVIA_ARCHIVE_LIMIT") {
      settings.archiveLimit = value;
    } else if (name == "STOREVIA_LOCK_SECONDS") {
      settings.lockSeconds = value;
    } else if (name == "STOREVIA_ORDER_LIMIT") {
      settings.orderLimit = value;
    } else if (name == "STOREVIA_ORDER_WAIT_LIMIT") {
      settings.orderWaitLimit = value;
    } else if (name == "STOREVIA_PRINT_COMMAND") {
      settings.printCommand = value;
    } else if (name == "STOREVIA_DEMO_DIR") {
      settings.demoDir = value;
    } else {
      for (std::string_view bbs : kBbsVariables) {
        if (name == bbs) settings.bbsVariables[std::string(bbs)] = value;
      }
    }
  }
  settings.shell = !chosenShell.empty() ? chosenShell : ownShell;
  return settings;
}

Settings ReadSettings() { return SettingsFromEnvironment(environ); }

}  // namespace platform
