#include "malldata/netfiles.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace malldata {

namespace {

constexpr int64_t kControlFileLimit = 1 << 20;

Failure TooShort(std::string_view what, size_t got, size_t needed) {
  return Failure{platform::failure::kInputPastEnd, std::string(what) + ": " + std::to_string(got) +
                                                       " values, needs " + std::to_string(needed)};
}

// One value of a MAIL.CFG line from `i` on; leaves `i` at the comma that ends it or at the end
// of the line.
std::string NextConfigValue(const std::string& line, size_t& i) {
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] == '"') {
    size_t close = line.find('"', i + 1);
    if (close == std::string::npos) close = line.size();
    std::string value = line.substr(i + 1, close - i - 1);
    // What follows the closing quote, up to a comma, belongs to no value.
    i = std::min(line.find(',', close), line.size());
    return value;
  }
  const size_t end = std::min(line.find(',', i), line.size());
  std::string value = platform::TrimRight(std::string_view(line).substr(i, end - i));
  i = end;
  return value;
}

}  // namespace

Status AppendUpdateLog(const DosPath& path, std::string_view storeCode,
                       const platform::LockWait& wait) {
  // postrel takes each line as the first part of file names: a line break or a path in it would
  // add requests nobody made or name files outside the mall.
  if (!IsValidStoreCode(platform::TrimRight(storeCode))) {
    return Failure{platform::failure::kBadFileName,
                   "update log: \"" + std::string(storeCode) + "\" is not a store code"};
  }
  std::string line(storeCode);
  line += "\r\n";
  return AppendTextLocked(path, line, AppendSteps{.mode = 0644, .wait = wait});
}

Result<std::vector<std::string>> ReadUpdateLog(const DosPath& path) {
  std::vector<std::string> codes;
  if (!platform::FindExisting(path)) return codes;
  Result<std::string> text = platform::ReadWholeFile(path, kControlFileLimit);
  if (!text) return text.failure();
  for (const std::string& line : SplitLines(*text)) {
    std::string code = platform::TrimRight(line);
    if (!code.empty()) codes.push_back(code);
  }
  return codes;
}

std::string AddressText(const NodeAddress& a) {
  return platform::TrimRight(a.zone + ":" + a.net + "/" + a.node + "." + a.point);
}

Result<std::vector<NodeAddress>> ParseNodeList(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  while (!lines.empty() && platform::TrimRight(lines.back()).empty()) lines.pop_back();
  if (lines.size() % 4 != 0) {
    return Failure{
        platform::failure::kInputPastEnd,
        "node list of " + std::to_string(lines.size()) + " lines ends inside a group of four"};
  }
  std::vector<NodeAddress> nodes;
  for (size_t i = 0; i < lines.size(); i += 4) {
    nodes.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
  }
  return nodes;
}

Result<std::vector<NodeAddress>> ReadNodeList(const DosPath& path) {
  Result<std::string> text = platform::ReadWholeFile(path, kControlFileLimit);
  if (!text) return text.failure();
  Result<std::vector<NodeAddress>> nodes = ParseNodeList(*text);
  if (!nodes) return Failure{nodes.failure().code, path.written() + ": " + nodes.failure().detail};
  return nodes;
}

std::string SeenByText(const NodeAddress& a) { return JoinLines({a.zone, a.net, a.node, a.point}); }

Status WriteSeenBy(const DosPath& path, const NodeAddress& address) {
  return platform::ReplaceFileAtomically(path, SeenByText(address));
}

Result<NodeAddress> ParseSeenBy(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 4) return TooShort("seen-by file", lines.size(), 4);
  return NodeAddress{lines[0], lines[1], lines[2], lines[3]};
}

Result<NodeAddress> ReadSeenBy(const DosPath& path) {
  Result<std::string> text = platform::ReadWholeFile(path, kControlFileLimit);
  if (!text) return text.failure();
  return ParseSeenBy(*text);
}

Result<MailConfig> ParseMailConfig(std::string_view text) {
  constexpr size_t kValues = 8;
  std::vector<std::string> values;
  for (const std::string& line : SplitLines(text)) {
    size_t i = 0;
    do {
      values.push_back(NextConfigValue(line, i));
    } while (values.size() < kValues && i++ < line.size());  // past a comma: the next value
    if (values.size() == kValues) break;
  }
  if (values.size() < kValues) return TooShort("MAIL.CFG", values.size(), kValues);
  MailConfig config;
  config.comment = values[0];
  config.address = {values[1], values[2], values[3], values[4]};
  config.mallDirectory = values[5];
  config.netmailDirectory = values[6];
  config.inboundDirectory = values[7];
  return config;
}

Result<MailConfig> ReadMailConfig(const DosPath& path) {
  Result<std::string> text = platform::ReadWholeFile(path, kControlFileLimit);
  if (!text) return text.failure();
  return ParseMailConfig(*text);
}

Result<int16_t> AddressNumber(std::string_view line) {
  return platform::roundHalfEven(platform::textValue(line));
}

}  // namespace malldata
