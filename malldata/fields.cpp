#include "malldata/fields.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace malldata {

std::string FitText(std::string_view text, size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool FlagIsYes(char flag) { return flag == 'Y' || flag == 'y'; }

namespace {
bool IsControlByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 32 || byte == 127;
}
}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string safe(text);
  for (char& ch : safe) {
    if (IsControlByte(ch)) ch = ch == '\0' ? ' ' : '.';
  }
  return safe;
}

bool HoldsControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsControlByte);
}

double GetDouble(std::string_view record, size_t offset) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) {
    bits = (bits << 8) | static_cast<uint8_t>(record[offset + static_cast<size_t>(i)]);
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int16_t GetInt16(std::string_view record, size_t offset) {
  uint16_t bits = static_cast<uint16_t>(static_cast<uint8_t>(record[offset]) |
                                        (static_cast<uint8_t>(record[offset + 1]) << 8));
  return static_cast<int16_t>(bits);
}

void PutDouble(std::string& record, size_t offset, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (size_t i = 0; i < 8; ++i) {
    record[offset + i] = static_cast<char>(bits & 0xFF);
    bits >>= 8;
  }
}

void PutInt16(std::string& record, size_t offset, int16_t value) {
  uint16_t bits = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(bits & 0xFF);
  record[offset + 1] = static_cast<char>(bits >> 8);
}

std::string GetText(std::string_view record, size_t offset, size_t width) {
  return std::string(record.substr(offset, width));
}

void PutText(std::string& record, size_t offset, size_t width, std::string_view text) {
  record.replace(offset, width, FitText(text, width));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      ++i;
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

Result<std::vector<std::string>> ReadTextLines(const DosPath& path, int64_t limit) {
  Result<std::string> text = platform::ReadWholeFile(path, limit);
  if (!text) return text.failure();
  return SplitLines(*text);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

int64_t RecordCount(int64_t length, int64_t recordSize) {
  if (length <= 0 || recordSize <= 0) return 0;
  int64_t whole = length / recordSize;
  int64_t rest = length % recordSize;
  if (rest * 2 > recordSize || (rest * 2 == recordSize && whole % 2 == 1)) ++whole;
  return whole;
}

}  // namespace malldata
