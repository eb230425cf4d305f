#include "netmail/postrel/received.h"

#include <algorithm>

#include "malldata/fields.h"
#include "platform/dosfs.h"

namespace postrel {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long NumberOf(std::string_view digits) {
  long number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

}  // namespace

std::optional<ReceivedFile> ReceivedAs(std::string_view name, std::string_view extension) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  const std::string_view stem = name.substr(0, dot);
  const std::string_view rest = name.substr(dot);  // ".ORD", ".ORD.1", ".OR0"
  ReceivedFile file{std::string(name), std::string(stem) + std::string(extension), 0};
  if (rest.size() >= extension.size() &&
      platform::SameDosName(rest.substr(0, extension.size()), extension)) {
    file.sentAs = std::string(name.substr(0, dot + extension.size()));
    std::string_view tail = rest.substr(extension.size());
    if (tail.empty()) return file;
    if (tail[0] == '.' && AllDigits(tail.substr(1))) {
      file.duplicate = NumberOf(tail.substr(1)) + 1;
      return file;
    }
    return std::nullopt;
  }
  // The extension style: binkd puts 0 to 9, then a to z, in place of the extension's last letter
  // ("SHOP9.OR0", "SHOP9.ORa"); other mailers put two digits in place of the last two
  // ("SHOP9.O10"). Three digits alone would not say whether an order file or an archive was sent.
  if (rest.size() != extension.size()) return std::nullopt;
  const size_t last = extension.size() - 1;
  if (platform::SameDosName(rest.substr(0, last), extension.substr(0, last))) {
    const char c = malldata::UpperCase(rest.substr(last))[0];
    if (c >= '0' && c <= '9') file.duplicate = c - '0' + 1;
    if (c >= 'A' && c <= 'Z') file.duplicate = c - 'A' + 11;
    return file.duplicate > 0 ? std::optional<ReceivedFile>(file) : std::nullopt;
  }
  if (platform::SameDosName(rest.substr(0, last - 1), extension.substr(0, last - 1)) &&
      AllDigits(rest.substr(last - 1))) {
    file.duplicate = NumberOf(rest.substr(last - 1)) + 1;
    return file;
  }
  return std::nullopt;
}

std::vector<ReceivedFile> ReceivedFiles(const std::vector<std::string>& names,
                                        std::string_view extension) {
  std::vector<ReceivedFile> files;
  for (const std::string& name : names) {
    if (std::optional<ReceivedFile> file = ReceivedAs(name, extension)) files.push_back(*file);
  }
  std::stable_sort(files.begin(), files.end(), [](const ReceivedFile& a, const ReceivedFile& b) {
    const std::string ka = malldata::UpperCase(a.sentAs), kb = malldata::UpperCase(b.sentAs);
    return ka != kb ? ka < kb : a.duplicate < b.duplicate;
  });
  return files;
}

}  // namespace postrel
