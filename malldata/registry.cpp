#include "malldata/registry.h"

#include <vector>

#include "platform/text.h"

namespace malldata {

namespace {

constexpr size_t kRegistryLines = 8;
constexpr size_t kKeyLength = 5;

bool IsDosNameCharacter(unsigned char c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  std::string_view allowed = "!#$%&'()-@^_`{}~";
  return allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

bool UsableKey(std::string_view key) {
  if (key.size() != kKeyLength) return false;
  for (char c : key) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool HoldsLineBreak(std::string_view text) {
  return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

Result<std::vector<std::string>> RegistryLines(const DosPath& path, size_t needed) {
  Result<std::string> text = platform::ReadWholeFile(path, 64 * 1024);
  if (!text) return text.failure();
  std::vector<std::string> lines = SplitLines(*text);
  if (lines.size() < needed) {
    return Failure{platform::failure::kInputPastEnd, path.written() + ": " +
                                                         std::to_string(lines.size()) +
                                                         " lines, needs " + std::to_string(needed)};
  }
  return lines;
}

}  // namespace

bool IsValidStoreCode(std::string_view code) {
  if (code.empty() || code.size() > 8) return false;
  for (char c : code) {
    if (!IsDosNameCharacter(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsNodeNumberCode(std::string_view code) { return platform::IsAllDigits(code); }

bool IsMallStoreCode(std::string_view code) {
  return IsValidStoreCode(code) && !IsNodeNumberCode(code);
}

std::string StoreCodeProblem(std::string_view code) {
  if (code.empty()) return "Please enter the store code your sysop gave you.";
  if (code.find(' ') != std::string_view::npos) return "A store code holds no blanks.";
  if (code.find_first_of("/\\:") != std::string_view::npos) {
    return "A store code names no folder: leave out / \\ and :.";
  }
  if (code.size() > 8) return "A store code has at most 8 characters.";
  for (char c : code) {
    if (!IsDosNameCharacter(static_cast<unsigned char>(c))) {
      return "A store code is letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~ only.";
    }
  }
  if (IsNodeNumberCode(code)) return "A store code is not digits alone.";
  if (code[0] == '-') return "A store code does not start with -.";
  return "";
}

std::string StoreFileName(std::string_view code) { return std::string(code) + ".STR"; }
std::string ProductFileName(std::string_view code) { return std::string(code) + ".DPT"; }
std::string RegistryFileName(std::string_view code) { return std::string(code) + ".INF"; }
std::string StoreOrderFileName(std::string_view code) { return std::string(code) + ".ORD"; }

std::string StoreCodeOfFileName(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.size() >= 4 ? fileName.size() - 4 : 0));
}

std::string CartFileName(int node) { return std::to_string(node) + ".ORD"; }
std::string OrderDownloadFileName(int node) { return "ORDER." + std::to_string(node); }

std::string ScrambleKey(const platform::Settings& settings) {
  if (UsableKey(settings.scrambleKey)) return settings.scrambleKey;
  return std::string(kDefaultScrambleKey);
}

std::optional<std::string> ScrambleKeyProblem(const platform::Settings& settings) {
  if (settings.scrambleKey.empty() || UsableKey(settings.scrambleKey)) return std::nullopt;
  return "STOREVIA_SCRAMBLE_KEY must be five printable 7-bit characters; using the default key";
}

std::string scramblePassword(std::string_view text, std::string_view key) {
  std::string out(text);
  if (key.empty()) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^
                               static_cast<unsigned char>(key[i % key.size()]) ^ 0x80);
  }
  return out;
}

Result<std::string> RegistryText(const RegistryRecord& r, std::string_view key) {
  std::vector<std::string> lines = {r.zone,
                                    r.net,
                                    r.node,
                                    r.point,
                                    r.location,
                                    r.storeCode,
                                    scramblePassword(r.password, key),
                                    r.ownerName};
  for (const std::string& line : lines) {
    if (HoldsLineBreak(line)) {
      return Failure{platform::failure::kIllegalFunctionCall,
                     "registry line holds a line break (or a password byte that scrambles to one)"};
    }
  }
  return JoinLines(lines);
}

Result<RegistryRecord> ParseRegistry(std::string_view text, std::string_view key) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < kRegistryLines) {
    return Failure{platform::failure::kInputPastEnd,
                   "registry file of " + std::to_string(lines.size()) + " lines, not 8"};
  }
  RegistryRecord r;
  r.zone = lines[0];
  r.net = lines[1];
  r.node = lines[2];
  r.point = lines[3];
  r.location = lines[4];
  r.storeCode = lines[5];
  r.password = scramblePassword(lines[6], key);
  r.ownerName = lines[7];
  return r;
}

Status WriteRegistryFile(const DosPath& path, const RegistryRecord& record, std::string_view key) {
  Result<std::string> text = RegistryText(record, key);
  if (!text) return text.failure();
  return platform::ReplaceFileAtomically(path, *text, kRegistryFileMode);
}

Result<RegistryRecord> ReadRegistryFile(const DosPath& path, std::string_view key) {
  Result<std::string> text = platform::ReadWholeFile(path, 64 * 1024);
  if (!text) return text.failure();
  Result<RegistryRecord> record = ParseRegistry(*text, key);
  if (!record)
    return Failure{record.failure().code, path.written() + ": " + record.failure().detail};
  return record;
}

Result<std::string> ReadStoreLocation(const DosPath& path) {
  Result<std::vector<std::string>> lines = RegistryLines(path, 5);
  if (!lines) return lines.failure();
  return (*lines)[4];
}

bool PasswordMatches(std::string_view storedClear, std::string_view typed) {
  return platform::UpperCase(platform::TrimRight(storedClear)) ==
         platform::UpperCase(platform::TrimRight(typed));
}

Result<bool> CheckStorePassword(const DosPath& path, std::string_view typed, std::string_view key) {
  Result<std::vector<std::string>> lines = RegistryLines(path, 7);
  if (!lines) return lines.failure();
  return PasswordMatches(scramblePassword((*lines)[6], key), typed);
}

std::string RoutingAddress(const RegistryRecord& r) {
  return r.zone + ":" + r.net + "/" + r.node + "." + r.point;
}

Result<std::string> ReadRoutingAddress(const DosPath& path) {
  Result<std::vector<std::string>> lines = RegistryLines(path, 4);
  if (!lines) return lines.failure();
  const std::vector<std::string>& l = *lines;
  return l[0] + ":" + l[1] + "/" + l[2] + "." + l[3];
}

}  // namespace malldata
