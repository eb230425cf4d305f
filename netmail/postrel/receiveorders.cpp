#include "netmail/postrel/receiveorders.h"

#include "malldata/registry.h"
#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/inbound.h"
#include "netmail/postrel/orderfilecheck.h"
#include "netmail/postrel/received.h"

namespace postrel {

Status ReceiveOrders(const Run& run) {
  Result<std::vector<ReceivedFile>> found = SearchInbound(run, kReceivedOrders);
  if (!found) return found.failure();
  const std::vector<ReceivedFile>& files = *found;
  // An append a stopped run noted, left for the next run since its store order file stays
  // locked, keeps the journal: no new append may begin until it is finished.
  Result<std::vector<std::string>> unfinished = UnfinishedAppendTargets(run.site);
  if (!unfinished) return unfinished.failure();
  if (!unfinished->empty() && !files.empty()) {
    run.problems.push_back(
        "the received order files wait for the next run: an append a stopped run "
        "noted is still to be finished");
    run.screen.Say("Incoming orders wait for the next run");
    return Status::Ok();
  }
  // The appended orders are on disk, with one sync for the batch, before the received files go.
  const size_t batchFiles = BatchFiles();
  AppendJournal journal(run.site);
  for (size_t n = 0; n < files.size(); ++n) {
    const ReceivedFile& file = files[n];
    std::string code = file.code;
    const DosPath received = run.site.InboundFile(file.name);
    if (platform::IsSymbolicLink(received)) {
      // What it points at is never read: it could be any file of this machine.
      if (Status moved = Quarantine(run, kReceivedOrders, file.name,
                                    "a symbolic link, not an order file", "a symbolic link");
          !moved) {
        return moved;
      }
      continue;
    }
    std::optional<std::string> registry;
    // A code of digits alone would append the orders to a caller's cart file.
    if (malldata::IsMallStoreCode(code)) {
      registry = platform::FindExisting(run.site.File(malldata::RegistryFileName(code)));
    }
    if (!registry) {
      run.problems.push_back(run.site.InboundShown(file.name) + ": no store " + code +
                             " in this mall; left in the inbound folder");
      run.screen.Say("No store " + code + " here; " + run.site.InboundShown(file.name) +
                     " left in place");
      continue;
    }
    Result<platform::FileHandle> opened = OpenReceivedFile(received);
    if (!opened) {
      // Made a FIFO or a folder since it was listed: ReportWhatIsNoFile names it.
      if (opened.failure().code == platform::failure::kPathFileAccessError) continue;
      return opened.failure();
    }
    Result<OrderFileCheck> check = CheckReceivedOrders(*opened, run.site.orderLimit);
    if (!check) return check.failure();
    if (check->refusal) {
      opened->Close();
      if (Status moved =
              Quarantine(run, kReceivedOrders, file.name, *check->refusal, *check->refusal);
          !moved)
        return moved;
      continue;
    }
    // A new store order file takes the case of the store's registry file.
    code = malldata::StoreCodeOfFileName(DosPath(*registry).Name());
    run.screen.Say("Appending " + code + ".ORD" + CountShown(n + 1, files.size()));
    // Looked up again as it is written: a file the door made meanwhile is appended to.
    if (Status added = journal.Append(*opened, run.site.File(malldata::StoreOrderFileName(code)));
        !added) {
      if (added.failure().code != platform::failure::kDeviceTimeout) return added;
      // A door stopped while it held the store order file: nothing was noted or written, and the
      // received file waits in the inbound folder for the next run.
      run.problems.push_back(added.failure().detail + "; " + run.site.InboundShown(file.name) +
                             " waits in the inbound folder for the next run");
      run.screen.Say(code + ".ORD is locked by another program; " +
                     run.site.InboundShown(file.name) + " waits");
      continue;
    }
    if (journal.Waiting() == batchFiles) {
      if (Status settled = journal.Settle(); !settled) return settled;
    }
  }
  return journal.Settle();
}

}  // namespace postrel
