#include "netmail/postrel/postrel.h"

#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "netmail/postrel/appendjournal.h"
#include "netmail/postrel/distribute.h"
#include "netmail/postrel/inbound.h"
#include "netmail/postrel/leftovers.h"
#include "netmail/postrel/netmail.h"
#include "netmail/postrel/receiveorders.h"
#include "netmail/postrel/routing.h"
#include "netmail/postrel/runlock.h"
#include "netmail/postrel/site.h"
#include "netmail/postrel/stranded.h"
#include "platform/pccolours.h"

namespace postrel {

namespace colour = platform::colour;

namespace {

constexpr const char* kExamining = "Examining NetMail *.MSG Message Path....";

// The update archives are packed and unpacked an entry at a time, and the compressor's state
// (a few hundred kilobytes) is made afresh for each entry: left to itself, the C library hands
// that memory back to the system after every entry and takes it again, the pages faulted in each
// time. Memory up to these sizes stays with the program for the run instead (bounded: one
// entry's state, not the archive's size).
void KeepArchiveMemory() {
#if defined(__GLIBC__)
  constexpr int kFromTheHeapBelow = 1 << 20;  // bytes; larger blocks are mapped on their own
  constexpr int kKeptFree = 16 << 20;         // bytes free at the top of the heap before any goes
  mallopt(M_MMAP_THRESHOLD, kFromTheHeapBelow);
  mallopt(M_TRIM_THRESHOLD, kKeptFree);
#endif
}

RunOutcome Failed(RunOutcome outcome, int status, const std::string& error) {
  outcome.errors.push_back(error);
  outcome.exitStatus = status;
  return outcome;
}

}  // namespace

RunOutcome RunPostrel(const std::string& mallDirectory, platform::Clock& clock, Screen& screen,
                      const platform::Settings& settings) {
  RunOutcome outcome;
  KeepArchiveMemory();
  RunLockAttempt lock = RunLock::Acquire(mallDirectory);
  if (!lock.lock) {
    return Failed(outcome, lock.heldByAnotherRun ? kAlreadyRunning : kRunFailed,
                  lock.failure.detail);
  }

  // 1 and 2: the title, the configuration and the node list.
  screen.Clear();
  screen.Line({kTitle, colour::kDarkGrey, colour::kLightGrey});
  screen.Line({"", colour::kLightCyan});
  screen.Line({"Opening Mail.CFG File for information.....", colour::kLightCyan});
  Result<int> first = NetmailFirstSetting(settings);
  if (!first) return Failed(outcome, kRunFailed, first.failure().detail);
  Result<MallSite> loaded = LoadSite(mallDirectory, settings);
  if (!loaded) return Failed(outcome, kRunFailed, loaded.failure().detail);
  loaded->lockWait.clock = &clock;
  const MallSite& site = *loaded;
  RemoveLeftovers(site, screen);

  NetmailSetup setup{site.netmail, site.config.mallDirectory, {}, *first};
  Result<NumericAddress> origin = NumericAddressOf(site.config.address);
  if (!origin) return Failed(outcome, kRunFailed, origin.failure().detail);
  setup.origin = *origin;
  MsgidSerials serials(site.Directory(), clock);
  NetmailWriter writer(setup, clock, serials);
  Problems problems;
  const Run run{site, writer, clock, screen, problems};
  auto step = [&](const Status& status, const std::string& where) {
    if (status) return true;
    outcome = Failed(outcome, kRunFailed, where + ": " + status.failure().detail);
    return false;
  };

  // What a stopped run was appending is finished before any order file is sent on.
  if (!step(FinishStoppedAppends(run), "received orders a stopped run was appending")) {
    return outcome;
  }

  // 3: the message number.
  screen.Say(kExamining);
  if (!step(writer.Rescan(), site.netmail.written())) return outcome;

  // 4: this BBS's store updates.
  screen.Say("Searching " + site.config.mallDirectory + " for Update.LOG..");
  Result<std::vector<std::string>> codes = TakeOverUpdateLog(run);
  if (!codes) return Failed(outcome, kRunFailed, "update.log: " + codes.failure().detail);
  if (!step(DistributeUpdates(run, *codes), "store updates")) {
    return outcome;
  }

  // 5: the received update archives.
  screen.Say(kExamining);
  if (!step(writer.Rescan(), site.netmail.written())) return outcome;
  if (!step(ReceiveUpdates(run), "received updates")) {
    return outcome;
  }

  // 6: outgoing orders, once what the mailer has sent is cleared away.
  screen.Say(kExamining);
  if (!step(writer.Rescan(), site.netmail.written())) return outcome;
  if (!step(ClearSentAttachments(run), "clearing sent attachments")) return outcome;
  if (!step(SendOrders(run), "outgoing orders")) return outcome;
  ReportStrandedOrders(run, static_cast<int64_t>(::time(nullptr)));

  // 7: incoming orders.
  if (!step(ReceiveOrders(run), "incoming orders")) return outcome;
  ReportWhatIsNoFile(run);

  // 8: the update requests of this run are done.
  if (!step(FinishUpdateLog(site), "update log")) return outcome;

  // 9.
  for (const std::string& problem : problems) outcome.errors.push_back(problem);
  if (problems.empty()) {
    screen.Line({"DONE! No Errors Detected", colour::kLightRed, colour::kBrown, true});
  } else {
    outcome.exitStatus = kRunFailed;
    screen.Line({"DONE! " + std::to_string(problems.size()) + " problem(s), see above",
                 colour::kLightRed, colour::kBrown, true});
  }
  screen.Restore();
  return outcome;
}

}  // namespace postrel
