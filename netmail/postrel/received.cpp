#include "netmail/postrel/received.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "malldata/fields.h"
#include "platform/text.h"

namespace postrel {

namespace {

bool SameLetter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
// A character binkd writes in a duplicate name: a digit or a lower-case letter.
bool BinkdMark(char c) { return (c >= '0' && c <= '9') || IsLower(c); }
// Its place in binkd's row 0 ... 9, a ... z.
long MarkValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
// Whether `c`, the sender's letter in another case or not, is the sender's own: binkd's marks are
// lower case, so a lower-case letter after an upper-case one is binkd's.
bool SendersOwn(char c, char before) { return !(IsLower(c) && IsUpper(before)); }

// The place of a file in the mailer's row of names for `extension` (".ORD"), from what follows
// the sender's name up to the extension: `mark` is ".ORD" itself (0), ".ORD.<n>" (binkd's default
// style, n), ".OR<c>" (1 + c's place) or ".O<c1><c2>" (37 + c1's place * 36 + c2's place).
std::optional<long> PlaceInRow(std::string_view mark, std::string_view extension) {
  const size_t size = extension.size();
  if (mark.size() < size || mark[0] != '.') return std::nullopt;
  if (mark.size() > size) {
    const std::string_view number = mark.substr(size + 1);
    if (!platform::SameDosName(mark.substr(0, size), extension) || mark[size] != '.' ||
        number.empty() || number.size() > 9 || !platform::IsAllDigits(number)) {
      return std::nullopt;
    }
    return std::stol(std::string(number));
  }
  if (size != 4 || !SameLetter(mark[1], extension[1])) return std::nullopt;
  if (SameLetter(mark[2], extension[2]) && SendersOwn(mark[2], mark[1])) {
    if (SameLetter(mark[3], extension[3]) && SendersOwn(mark[3], mark[2])) return 0;
    if (BinkdMark(mark[3])) return 1 + MarkValue(mark[3]);
    return std::nullopt;
  }
  // Three characters in place of all three would not say whether an order file or an archive was
  // sent.
  if (BinkdMark(mark[2]) && BinkdMark(mark[3])) {
    return 37 + MarkValue(mark[2]) * 36 + MarkValue(mark[3]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ReceivedFile> ReceivedAs(std::string_view name, const ReceivedKind& kind) {
  const std::string_view extension = kind.extension;
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  ReceivedFile file;
  file.name = std::string(name);
  file.code = std::string(name.substr(0, dot));
  std::string_view mark = name.substr(dot);  // ".ORD", ".<tag>.ORD", ".ORD.1", ".OR0"
  const size_t tagEnd = mark.find('.', 1);
  if (tagEnd != std::string_view::npos) {
    if (std::optional<BatchTag> tag = ParseBatchTag(mark.substr(1, tagEnd - 1))) {
      file.batch = tag;
      mark = mark.substr(tagEnd);
    }
  }
  // An update archive's name is its tag.
  if (!file.batch) file.batch = ParseBatchTag(file.code);
  std::optional<long> place = PlaceInRow(mark, extension);
  if (!place) return std::nullopt;
  file.duplicate = *place;
  const std::string_view sender = name.substr(0, name.size() - mark.size());
  file.sentAs = std::string(sender) + (*place == 0 || mark.size() > extension.size()
                                           ? std::string(mark.substr(0, extension.size()))
                                           : std::string(extension));
  return file;
}

const ReceivedKind* ReceivedKindOf(std::string_view name) {
  for (const ReceivedKind* kind : kReceivedKinds) {
    if (ReceivedAs(name, *kind)) return kind;
  }
  return nullptr;
}

platform::Result<std::vector<InboundFile>> ListInbound(const platform::DosPath& folder) {
  platform::Result<std::vector<std::string>> names = platform::ListFiles(folder, "*.*");
  if (!names) return names.failure();
  std::vector<InboundFile> files;
  files.reserve(names->size());
  const std::string onDisk = folder.Resolve();
  for (const std::string& name : *names) {
    struct stat st {};
    int64_t arrived = 0;
    if (::lstat((onDisk + "/" + name).c_str(), &st) == 0) {
      arrived = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    files.push_back({name, arrived});
  }
  return files;
}

std::vector<ReceivedFile> ReceivedFiles(const std::vector<InboundFile>& listing,
                                        const ReceivedKind& kind) {
  std::vector<ReceivedFile> files;
  for (const InboundFile& listed : listing) {
    if (std::optional<ReceivedFile> file = ReceivedAs(listed.name, kind)) {
      file->arrived = listed.arrived;
      files.push_back(std::move(*file));
    }
  }
  auto codeOf = [](const ReceivedFile& file) { return platform::UpperCase(file.code); };
  std::sort(files.begin(), files.end(), [&](const ReceivedFile& a, const ReceivedFile& b) {
    const std::string ka = codeOf(a), kb = codeOf(b);
    if (ka != kb) return ka < kb;
    if (a.arrived != b.arrived) return a.arrived < b.arrived;
    if (a.duplicate != b.duplicate) return a.duplicate < b.duplicate;
    return a.name < b.name;
  });
  // Within a store's files, the places a sender's batches took go to them in the sender's order.
  for (size_t start = 0; start < files.size();) {
    size_t end = start;
    while (end < files.size() && codeOf(files[end]) == codeOf(files[start])) ++end;
    std::map<std::string, std::vector<size_t>> placesBySender;
    for (size_t i = start; i < end; ++i) {
      if (files[i].batch) placesBySender[SenderKey(*files[i].batch)].push_back(i);
    }
    for (const auto& [sender, places] : placesBySender) {
      std::vector<ReceivedFile> batches;
      for (size_t place : places) batches.push_back(files[place]);
      std::stable_sort(batches.begin(), batches.end(),
                       [](const ReceivedFile& a, const ReceivedFile& b) {
                         return a.batch->serial < b.batch->serial;
                       });
      for (size_t i = 0; i < places.size(); ++i) files[places[i]] = std::move(batches[i]);
    }
    start = end;
  }
  return files;
}

}  // namespace postrel
