#include "netmail/postrel/seenby.h"

#include <algorithm>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "platform/text.h"

namespace postrel {

namespace {

constexpr std::string_view kSeenByWord = "SEEN-BY ";
constexpr std::string_view kVersionWord = "VERSION ";
// Enough for any network; what a hostile file holds beyond is passed over.
constexpr size_t kMostSeenBy = 10000;
constexpr size_t kMostVersions = 100000;

// "<zone>:<net>/<node>.<point>": each a number of up to six characters (digits, a minus first).
bool IsAddressText(std::string_view text) {
  const char separators[] = {':', '/', '.'};
  for (size_t part = 0; part < 4; ++part) {
    size_t end = part < 3 ? text.find(separators[part]) : text.size();
    if (end == std::string_view::npos) return false;
    std::string_view number = text.substr(0, end);
    if (!number.empty() && number[0] == '-') number.remove_prefix(1);
    if (number.empty() || number.size() > 5 || !platform::IsAllDigits(number)) return false;
    text.remove_prefix(part < 3 ? end + 1 : end);
  }
  return true;
}

bool IsVersionNumber(std::string_view digits) {
  return !digits.empty() && digits.size() <= 19 && platform::IsAllDigits(digits);
}

}  // namespace

std::string UpdateSeenBy::FirstSender() const {
  return seenBy.empty() ? malldata::AddressText(sender) : seenBy.front();
}

bool UpdateSeenBy::HasSeen(const std::string& address) const {
  return address == malldata::AddressText(sender) ||
         std::find(seenBy.begin(), seenBy.end(), address) != seenBy.end();
}

void UpdateSeenBy::Add(const std::string& address) {
  if (std::find(seenBy.begin(), seenBy.end(), address) == seenBy.end()) seenBy.push_back(address);
}

std::string UpdateSeenByText(const UpdateSeenBy& seenBy) {
  std::vector<std::string> lines{seenBy.sender.zone, seenBy.sender.net, seenBy.sender.node,
                                 seenBy.sender.point};
  for (const std::string& address : seenBy.seenBy) {
    lines.push_back(std::string(kSeenByWord) + address);
  }
  for (const auto& [code, version] : seenBy.versions) {
    lines.push_back(std::string(kVersionWord) + code + " " + std::to_string(version));
  }
  return malldata::JoinLines(lines);
}

platform::Result<UpdateSeenBy> ParseUpdateSeenBy(std::string_view text) {
  platform::Result<malldata::NodeAddress> sender = malldata::ParseSeenBy(text);
  if (!sender) return sender.failure();
  UpdateSeenBy seenBy;
  seenBy.sender = *sender;
  const std::vector<std::string> lines = malldata::SplitLines(text);
  for (size_t i = 4; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.substr(0, kSeenByWord.size()) == kSeenByWord) {
      const std::string_view address = line.substr(kSeenByWord.size());
      if (IsAddressText(address) && seenBy.seenBy.size() < kMostSeenBy) {
        seenBy.Add(std::string(address));
      }
      continue;
    }
    if (line.substr(0, kVersionWord.size()) == kVersionWord) {
      line.remove_prefix(kVersionWord.size());
      const size_t blank = line.find(' ');
      if (blank == std::string_view::npos) continue;
      const std::string_view code = line.substr(0, blank);
      const std::string_view number = line.substr(blank + 1);
      if (!malldata::IsMallStoreCode(code) || !IsVersionNumber(number) ||
          seenBy.versions.size() >= kMostVersions) {
        continue;
      }
      seenBy.versions[platform::UpperCase(code)] = std::stoull(std::string(number));
    }
  }
  return seenBy;
}

}  // namespace postrel
