#include "malldata/fields.h"

#include <algorithm>

#include "platform/text.h"

namespace malldata {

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

std::string GetText(std::string_view record, size_t offset, size_t width) {
  return std::string(record.substr(offset, width));
}

void PutText(std::string& record, size_t offset, size_t width, std::string_view text) {
  record.replace(offset, width, platform::FitText(text, width));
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
