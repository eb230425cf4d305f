#include "tools/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/text.h"

namespace tools {

using platform::DosPath;
using platform::Result;
using platform::Status;

namespace {

constexpr int kRegistryLines = 8;
// Registry and network control files are a few lines; anything far longer is no such file.
constexpr int64_t kTextFileLimit = 1 << 20;

class Checker {
 public:
  explicit Checker(const DosPath& directory) : directory_(directory) {}

  Result<std::vector<std::string>> List(std::string_view pattern) {
    return platform::ListFiles(directory_, pattern);
  }

  void CheckStoreFile(const std::string& name) {
    Result<int64_t> length = Length(name);
    // Length has already reported the failure, so the check just stops; the callers of Read rely
    // on the same rule.
    if (!length) return;
    if (*length < static_cast<int64_t>(malldata::kStoreRecordSize)) {
      Report(name, "store file is " + std::to_string(*length) + " bytes, shorter than one " +
                       std::to_string(malldata::kStoreRecordSize) + "-byte record");
    }
    // Done before the short file is given up, so a truncated store still gets its missing registry
    // file reported.
    const std::string code = malldata::StoreCodeOfFileName(name);
    if (!platform::FileExists(In(malldata::RegistryFileName(code)))) {
      Report(name, "store without registry file " + malldata::RegistryFileName(code));
    }
    if (*length < static_cast<int64_t>(malldata::kStoreRecordSize)) return;
    Result<malldata::StoreRecord> store = malldata::ReadStoreFile(In(name));
    if (!store) return ReportUnreadable(name, store.failure());
    const malldata::StoreRecord& s = *store;
    // Pointers into the record, not copies; they hold as long as `store` does, which is to the end
    // of this method.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"store name", &s.storeName},
        {"owner names", &s.ownerNames},
        {"mailing address", &s.mailingAddress},
        {"city, state and zip", &s.cityStateZip},
        {"phone", &s.phone},
        {"store type", &s.storeType},
        {"description line 1", &s.description[0]},
        {"description line 2", &s.description[1]},
        {"description line 3", &s.description[2]},
        {"description line 4", &s.description[3]},
        {"description line 5", &s.description[4]}};
    for (const auto& [field, text] : texts) ReportControlBytes(name, field, *text);
    for (size_t i = 0; i < s.departments.size(); ++i)
      ReportControlBytes(name, "department " + std::to_string(i + 1), s.departments[i]);
  }

  void CheckProductFile(const std::string& name) {
    Result<int64_t> length = Length(name);
    if (!length) return;
    if (*length % static_cast<int64_t>(malldata::kProductRecordSize) != 0) {
      Report(name, "product file is " + std::to_string(*length) + " bytes, not a whole number of " +
                       std::to_string(malldata::kProductRecordSize) + "-byte records");
    }
    // A broken length does not stop this: the whole records before the ragged end are still
    // examined.
    CheckProductTexts(name, *length);
  }

  // The products whose texts hold control bytes: the first is named, the others counted. The
  // file is read a window of records at a time, so memory stays the same whatever its size.
  void CheckProductTexts(const std::string& name, int64_t length) {
    constexpr int64_t kRecord = static_cast<int64_t>(malldata::kProductRecordSize);
    constexpr int64_t kWindow = 128 * kRecord;
    Result<platform::FileHandle> file = platform::OpenExisting(In(name), platform::Access::kRead);
    if (!file) return ReportUnreadable(name, file.failure());
    std::string first;
    int64_t count = 0;
    // Goes on while at least one whole record is left. A file of 130 records and a fragment takes
    // two windows, starting at records 0 and 128, and the fragment is never parsed.
    for (int64_t at = 0; at + kRecord <= length; at += kWindow) {
      Result<std::string> bytes = platform::ReadAt(*file, at, static_cast<size_t>(kWindow));
      if (!bytes) return ReportUnreadable(name, bytes.failure());
      // Bounded by the bytes that arrived, not by kWindow, because the last window usually reaches
      // past the end of the file.
      for (size_t offset = 0; offset + kRecord <= bytes->size(); offset += kRecord) {
        Result<malldata::ProductRecord> p =
            malldata::ParseProduct(std::string_view(*bytes).substr(offset, kRecord));
        // A record that does not parse is passed over without a message and is not counted.
        if (!p) continue;
        const std::pair<std::string_view, const std::string*> texts[] = {
            {"stock number", &p->stockNumber},
            {"department", &p->department},
            {"vendor", &p->vendor},
            {"description line 1", &p->description[0]},
            {"description line 2", &p->description[1]},
            {"description line 3", &p->description[2]},
            {"description line 4", &p->description[3]},
            {"description line 5", &p->description[4]}};
        for (const auto& [field, text] : texts) {
          if (!malldata::HoldsControlBytes(*text)) continue;
          // Numbers start at 1 and run across windows: the second record of the second window is
          // (128 + 1) + 1 = 130.
          const int64_t number = (at + static_cast<int64_t>(offset)) / kRecord + 1;
          if (count++ == 0) first = "product " + std::to_string(number) + " " + std::string(field);
          // A product counts once, however many of its texts hold control bytes, and is named by
          // the first such field.
          break;
        }
      }
    }
    if (count == 0) return;
    Report(name, first + " holds control bytes, which the door shows as harmless characters" +
                     (count > 1 ? " (" + std::to_string(count) + " products in all)" : ""));
  }

  void CheckRegistryFile(const std::string& name) {
    Result<std::string> text = Read(name);
    if (!text) return;
    const std::vector<std::string> lines = malldata::SplitLines(*text);
    if (lines.size() != kRegistryLines) {
      Report(name, "registry file has " + std::to_string(lines.size()) + " lines, not " +
                       std::to_string(kRegistryLines));
    }
    // Line 7, the scrambled password, is bytes by its nature and never shown.
    for (size_t i = 0; i < lines.size() && i < kRegistryLines; ++i)
      if (i != 6) ReportControlBytes(name, "line " + std::to_string(i + 1), lines[i]);
  }

  // Store order files and order download files hold callers' names and addresses and may hold
  // card numbers: nobody but their owner may read them. ("<node>.ORD", digits alone, is a
  // node's cart.)
  void CheckOrderFile(const std::string& name) {
    if (platform::IsAllDigits(malldata::StoreCodeOfFileName(name))) return;
    struct stat status {};
    if (::stat(In(name).Resolve().c_str(), &status) != 0) {
      return ReportUnreadable(name, platform::FailureFromErrno(errno, "stat", name));
    }
    if ((status.st_mode & 077) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    Report(name, std::string("order file is open to others than its owner (mode ") + mode +
                     "); it holds callers' addresses and may hold card numbers: chmod 600 it");
  }

  // "ORDER.<node>"; the sysop's screens "order.ans" and "order.asc" are no order files.
  void CheckOrderDownloadFile(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot != std::string::npos && platform::IsAllDigits(name.substr(dot + 1)))
      CheckOrderFile(name);
  }

  // The network control files are checked only when present: a mall outside a network has none.
  void CheckNodeList(const std::string& name) {
    Result<std::string> text = Read(name);
    if (!text) return;
    // The parsed nodes are not used; only whether parsing fails, and with what detail, matters
    // here.
    Result<std::vector<malldata::NodeAddress>> nodes = malldata::ParseNodeList(*text);
    if (!nodes) Report(name, nodes.failure().detail);
  }

  void CheckMailConfig(const std::string& name) {
    Result<std::string> text = Read(name);
    if (!text) return;
    Result<malldata::MailConfig> config = malldata::ParseMailConfig(*text);
    if (!config) Report(name, config.failure().detail);
  }

  // On this file system SHOP1.STR and shop1.str can both exist, while the programs take a name
  // without regard to case: which of the two they open is chance.
  void CheckCaseTwins(const std::vector<std::string>& sortedNames) {
    // Every pair is compared, not just neighbours, since a byte-wise sort puts capitals first:
    // SHOP1.STR, SHOP2.STR, shop1.str keeps the twins apart. Three spellings of one name give
    // three messages.
    for (size_t i = 0; i + 1 < sortedNames.size(); ++i) {
      for (size_t j = i + 1; j < sortedNames.size(); ++j) {
        if (platform::SameDosName(sortedNames[i], sortedNames[j])) {
          Report(sortedNames[i],
                 "also present as " + sortedNames[j] + "; the mall opens only one of them");
        }
      }
    }
  }

  // A folder (or a device, or a link to nothing) under a mall file's name is no file the programs
  // can read; the listings of files pass over it, so it is named here.
  Status CheckNotFiles(const std::vector<std::string_view>& patterns) {
    std::error_code error;
    std::filesystem::directory_iterator entries(directory_.Resolve(), error);
    if (error) return platform::FailureFromErrno(error.value(), "list", directory_.written());
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::filesystem::directory_entry& entry : entries) {
      const std::string name = entry.path().filename().string();
      // The test follows links, so a link to a regular file passes and a link to nothing does not.
      if (entry.is_regular_file(error)) continue;
      for (std::string_view pattern : patterns) {
        if (!platform::MatchesDosPattern(name, pattern)) continue;
        found.emplace_back(name, entry.is_directory(error) ? "is a folder, not a mall file"
                                                           : "is not a regular file");
        // One message per entry, even if its name fits more than one pattern.
        break;
      }
    }
    // A directory is iterated in no particular order; sorting makes the report the same from run
    // to run.
    std::sort(found.begin(), found.end());
    for (auto& [name, what] : found) Report(name, what);
    return Status::Ok();
  }

  // Moves the list out, so it is the last call on a Checker.
  std::vector<MallProblem> TakeProblems() { return std::move(problems_); }

 private:
  DosPath In(std::string_view name) const { return directory_.Child(name); }

  void Report(const std::string& name, std::string what) {
    problems_.push_back({name, std::move(what)});
  }
  void ReportUnreadable(const std::string& name, const platform::Failure& failure) {
    Report(name, "cannot be read: " + failure.detail);
  }
  // A text another BBS may have sent with ESC or other control bytes in it.
  void ReportControlBytes(const std::string& name, std::string_view field, std::string_view text) {
    if (!malldata::HoldsControlBytes(text)) return;
    Report(name, std::string(field) +
                     " holds control bytes, which the door shows as harmless characters");
  }

  // The length of a file that can be opened for reading.
  Result<int64_t> Length(const std::string& name) {
    // Opening the file, rather than asking for its size by name, also finds files that exist but
    // cannot be read.
    Result<platform::FileHandle> file = platform::OpenExisting(In(name), platform::Access::kRead);
    if (!file) {
      ReportUnreadable(name, file.failure());
      return file.failure();
    }
    Result<int64_t> length = platform::FileLength(*file);
    if (!length) ReportUnreadable(name, length.failure());
    return length;
  }

  Result<std::string> Read(const std::string& name) {
    Result<std::string> text = platform::ReadWholeFile(In(name), kTextFileLimit);
    if (!text) ReportUnreadable(name, text.failure());
    return text;
  }

  DosPath directory_;
  std::vector<MallProblem> problems_;
};

}  // namespace

Result<std::vector<MallProblem>> CheckMall(const DosPath& directory) {
  Checker checker(directory);
  struct Pass {
    std::string_view pattern;
    void (Checker::*check)(const std::string&);
  };
  const Pass passes[] = {
      {"*.STR", &Checker::CheckStoreFile},
      {"*.DPT", &Checker::CheckProductFile},
      {"*.INF", &Checker::CheckRegistryFile},
      {"*.ORD", &Checker::CheckOrderFile},
      {"ORDER.*", &Checker::CheckOrderDownloadFile},
      {malldata::kNodeListName, &Checker::CheckNodeList},
      {malldata::kMailConfigName, &Checker::CheckMailConfig},
  };
  std::vector<std::string_view> patterns;
  for (const Pass& pass : passes) {
    Result<std::vector<std::string>> names = checker.List(pass.pattern);
    if (!names) return names.failure();
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) (checker.*pass.check)(name);
    checker.CheckCaseTwins(*names);
    patterns.push_back(pass.pattern);
  }
  if (Status listed = checker.CheckNotFiles(patterns); !listed) return listed.failure();
  return checker.TakeProblems();
}

// File names and texts come from the mall directory, which other BBSes fill.
std::string ProblemLine(const MallProblem& problem) {
  return malldata::TerminalSafe(problem.file + ": " + problem.what);
}

}  // namespace tools
