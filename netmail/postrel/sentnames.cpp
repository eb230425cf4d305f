#include "netmail/postrel/sentnames.h"

#include <cstdio>
#include <vector>

#include "platform/text.h"

namespace postrel {

namespace {

// The parts of `text` between its dashes.
std::vector<std::string_view> DashParts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dash = text.find('-', start);
    parts.push_back(text.substr(start, dash == std::string_view::npos ? dash : dash - start));
    if (dash == std::string_view::npos) return parts;
    start = dash + 1;
  }
}

// A number of the address: 1 to 5 decimal digits, at most 65535, written without leading zeros.
std::optional<uint16_t> AddressPart(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || !platform::IsAllDigits(digits)) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<uint32_t>(c - '0');
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<uint32_t> SerialPart(std::string_view hex) {
  if (hex.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : hex) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::string BatchTagText(const BatchTag& tag) {
  char text[64];
  const auto number = [](int16_t value) { return static_cast<unsigned>(static_cast<uint16_t>(value)); };
  if (tag.sender.point == 0) {
    std::snprintf(text, sizeof text, "%u-%u-%u-%08X", number(tag.sender.zone),
                  number(tag.sender.net), number(tag.sender.node), tag.serial);
  } else {
    std::snprintf(text, sizeof text, "%u-%u-%u-%u-%08X", number(tag.sender.zone),
                  number(tag.sender.net), number(tag.sender.node), number(tag.sender.point),
                  tag.serial);
  }
  return text;
}

std::optional<BatchTag> ParseBatchTag(std::string_view text) {
  const std::vector<std::string_view> parts = DashParts(text);
  if (parts.size() != 4 && parts.size() != 5) return std::nullopt;
  int16_t address[4] = {0, 0, 0, 0};
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::optional<uint16_t> part = AddressPart(parts[i]);
    if (!part) return std::nullopt;
    address[i] = static_cast<int16_t>(*part);
  }
  // Point 0 is left out: one text for every tag.
  if (parts.size() == 5 && address[3] == 0) return std::nullopt;
  std::optional<uint32_t> serial = SerialPart(parts.back());
  if (!serial) return std::nullopt;
  return BatchTag{{address[0], address[1], address[2], address[3]}, *serial};
}

std::string SenderKey(const BatchTag& tag) {
  const std::string text = BatchTagText(tag);
  return text.substr(0, text.rfind('-'));
}

std::string SentOrderFileName(std::string_view code, const BatchTag& tag) {
  return std::string(code) + "." + BatchTagText(tag) + ".ORD";
}

std::string SentArchiveName(const BatchTag& tag) { return BatchTagText(tag) + ".ILL"; }

}  // namespace postrel
