#include "tools/check.h"

#include <algorithm>
#include <string>

#include "malldata/netfiles.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"

namespace tools {

using platform::DosPath;
using platform::Result;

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
    if (!length) return;
    if (*length < static_cast<int64_t>(malldata::kStoreRecordSize)) {
      Report(name, "store file is " + std::to_string(*length) + " bytes, shorter than one " +
                       std::to_string(malldata::kStoreRecordSize) + "-byte record");
    }
    const std::string code = malldata::StoreCodeOfFileName(name);
    if (!platform::FileExists(In(malldata::RegistryFileName(code)))) {
      Report(name, "store without registry file " + malldata::RegistryFileName(code));
    }
  }

  void CheckProductFile(const std::string& name) {
    Result<int64_t> length = Length(name);
    if (!length) return;
    if (*length % static_cast<int64_t>(malldata::kProductRecordSize) != 0) {
      Report(name, "product file is " + std::to_string(*length) +
                       " bytes, not a whole number of " +
                       std::to_string(malldata::kProductRecordSize) + "-byte records");
    }
  }

  void CheckRegistryFile(const std::string& name) {
    Result<std::string> text = Read(name);
    if (!text) return;
    const size_t lines = malldata::SplitLines(*text).size();
    if (lines != kRegistryLines) {
      Report(name, "registry file has " + std::to_string(lines) + " lines, not " +
                       std::to_string(kRegistryLines));
    }
  }

  // The network control files are checked only when present: a mall outside a network has none.
  void CheckNodeList(const std::string& name) {
    Result<std::string> text = Read(name);
    if (!text) return;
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
    for (size_t i = 0; i + 1 < sortedNames.size(); ++i) {
      for (size_t j = i + 1; j < sortedNames.size(); ++j) {
        if (platform::SameDosName(sortedNames[i], sortedNames[j])) {
          Report(sortedNames[i], "also present as " + sortedNames[j] +
                                     "; the mall opens only one of them");
        }
      }
    }
  }

  std::vector<MallProblem> TakeProblems() { return std::move(problems_); }

 private:
  DosPath In(std::string_view name) const { return DosPath(directory_.written(), name); }

  void Report(const std::string& name, std::string what) {
    problems_.push_back({name, std::move(what)});
  }
  void ReportUnreadable(const std::string& name, const platform::Failure& failure) {
    Report(name, "cannot be read: " + failure.detail);
  }

  // The length of a file that can be opened for reading.
  Result<int64_t> Length(const std::string& name) {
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
      {malldata::kNodeListName, &Checker::CheckNodeList},
      {malldata::kMailConfigName, &Checker::CheckMailConfig},
  };
  for (const Pass& pass : passes) {
    Result<std::vector<std::string>> names = checker.List(pass.pattern);
    if (!names) return names.failure();
    std::sort(names->begin(), names->end());
    for (const std::string& name : *names) (checker.*pass.check)(name);
    checker.CheckCaseTwins(*names);
  }
  return checker.TakeProblems();
}

std::string ProblemLine(const MallProblem& problem) { return problem.file + ": " + problem.what; }

}  // namespace tools
