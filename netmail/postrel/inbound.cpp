#include "netmail/postrel/inbound.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "netmail/postrel/orderfilecheck.h"

namespace postrel {

Result<std::vector<ReceivedFile>> SearchInbound(const Run& run, const ReceivedKind& kind) {
  run.screen.Say("Searching " + run.site.config.inboundDirectory + " for " +
                 std::string(kind.searched));
  Result<std::vector<InboundFile>> found = ListInbound(run.site.inbound);
  if (!found) return found.failure();
  std::vector<ReceivedFile> files = ReceivedFiles(*found, kind);
  if (kind.order == ReceivedOrder::kSendersTime) {
    std::vector<std::pair<int64_t, ReceivedFile>> byTime;
    for (ReceivedFile& file : files) {
      const int64_t made = ModificationTime(run.site.InboundFile(file.name)).value_or(0);
      byTime.emplace_back(made, std::move(file));
    }
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    files.clear();
    for (auto& [time, file] : byTime) files.push_back(std::move(file));
  }
  return files;
}

Status Quarantine(const Run& run, const ReceivedKind& kind, const std::string& name,
                  const std::string& why, const std::string& shortly) {
  Result<std::string> moved =
      MoveIntoFolder(run.site.InboundFile(name), run.site.File(kQuarantineFolder));
  if (!moved) return moved.failure();
  const std::string shown = run.site.InboundShown(name);
  run.problems.push_back(shown + ": " + why + "; " + std::string(kind.untouched) + ", moved to " +
                         *moved);
  run.screen.Say("Refused " + shown + ": " + shortly +
                 (kind.refusalSaysWhereKept ? " (kept in " + *moved + ")" : ""));
  return Status::Ok();
}

void ReportWhatIsNoFile(const Run& run) {
  const std::string inbound = run.site.inbound.Resolve();
  std::vector<std::pair<std::string, std::string>> found;  // name, what it is
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(inbound, error)) {
    const std::string name = entry.path().filename();
    if (ReceivedKindOf(name) == nullptr) continue;
    const std::string path = inbound + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    std::string kind = KindOfFile(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      // A link to a file is the receiving steps' to refuse; a link to anything else is named here.
      struct stat target;
      if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) continue;
      kind += ::stat(path.c_str(), &target) == 0 ? " to " + KindOfFile(target.st_mode)
                                                 : std::string(" to nothing");
    }
    found.emplace_back(name, kind);
  }
  std::sort(found.begin(), found.end());
  for (const auto& [name, kind] : found) {
    run.problems.push_back(run.site.InboundShown(name) + ": " + kind +
                           ", not a file; left in the inbound folder, never opened");
    run.screen.Say("Cannot take " + run.site.InboundShown(name) + ": " + kind + ", not a file");
  }
}

}  // namespace postrel
