#include "netmail/postrel/receiveorders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "malldata/registry.h"
#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/orderfilecheck.h"
#include "netmail/postrel/received.h"

namespace postrel {

Status ReceiveOrders(const MallSite& site, Screen& screen, Problems& problems) {
  screen.Say("Searching " + site.config.inboundDirectory + " for Incoming Orders...");
  Result<std::vector<std::string>> found = platform::ListFiles(site.inbound, "*.*");
  if (!found) return found.failure();
  const std::vector<ReceivedFile> files = ReceivedFiles(*found, ".ORD");
  // The appended orders are on disk, with one sync for the batch, before the received files go.
  const size_t batchFiles = BatchFiles();
  AppendJournal journal(site);
  // Moved aside unread, or unappended, with the reason for the sysop.
  auto quarantine = [&](const ReceivedFile& file, const std::string& why,
                        const std::string& shortly) -> Status {
    Result<std::string> moved =
        MoveIntoFolder(site.InboundFile(file.name), site.File(kQuarantineFolder));
    if (!moved) return moved.failure();
    problems.push_back(site.InboundShown(file.name) + ": " + why + "; nothing appended, moved to " +
                       *moved);
    screen.Say("Refused " + site.InboundShown(file.name) + ": " + shortly);
    return Status::Ok();
  };
  for (size_t n = 0; n < files.size(); ++n) {
    const ReceivedFile& file = files[n];
    std::string code = malldata::StoreCodeOfFileName(file.sentAs);
    const DosPath received = site.InboundFile(file.name);
    if (platform::IsSymbolicLink(received)) {
      // What it points at is never read: it could be any file of this machine.
      if (Status moved = quarantine(file, "a symbolic link, not an order file", "a symbolic link");
          !moved) {
        return moved;
      }
      continue;
    }
    std::optional<std::string> registry;
    // A code of digits alone would append the orders to a caller's cart file.
    if (malldata::IsMallStoreCode(code)) {
      registry = platform::FindExisting(site.File(malldata::RegistryFileName(code)));
    }
    if (!registry) {
      problems.push_back(site.InboundShown(file.name) + ": no store " + code +
                         " in this mall; left in the inbound folder");
      screen.Say("No store " + code + " here; " + site.InboundShown(file.name) + " left in place");
      continue;
    }
    Result<platform::FileHandle> opened = OpenReceivedFile(received);
    if (!opened) {
      // Made a FIFO or a folder since it was listed: ReportWhatIsNoFile names it.
      if (opened.failure().code == platform::failure::kPathFileAccessError) continue;
      return opened.failure();
    }
    Result<OrderFileCheck> check = CheckReceivedOrders(*opened, site.orderLimit);
    if (!check) return check.failure();
    if (check->refusal) {
      opened->Close();
      if (Status moved = quarantine(file, *check->refusal, *check->refusal); !moved) return moved;
      continue;
    }
    // A new store order file takes the case of the store's registry file.
    code = malldata::StoreCodeOfFileName(DosPath(*registry).Name());
    screen.Say("Appending " + code + ".ORD" + CountShown(n + 1, files.size()));
    // Looked up again as it is written: a file the door made meanwhile is appended to.
    if (Status added = journal.Append(*opened, site.File(malldata::StoreOrderFileName(code)));
        !added) {
      return added;
    }
    if (journal.Waiting() == batchFiles) {
      if (Status settled = journal.Settle(); !settled) return settled;
    }
  }
  return journal.Settle();
}

void ReportWhatIsNoFile(const MallSite& site, Screen& screen, Problems& problems) {
  const std::string inbound = site.inbound.Resolve();
  std::vector<std::pair<std::string, std::string>> found;  // name, what it is
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(inbound, error)) {
    const std::string name = entry.path().filename();
    if (!ReceivedAs(name, ".ORD") && !ReceivedAs(name, ".ILL")) continue;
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
    problems.push_back(site.InboundShown(name) + ": " + kind +
                       ", not a file; left in the inbound folder, never opened");
    screen.Say("Cannot take " + site.InboundShown(name) + ": " + kind + ", not a file");
  }
}

}  // namespace postrel
