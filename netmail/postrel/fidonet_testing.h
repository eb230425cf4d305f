// Test help: three BBSes on one machine joined by the real FidoNet programs. On each, CrashMail II
// tosses what arrives and scans the netmail postrel leaves, and a binkd daemon on 127.0.0.1 (a
// high port picked free at start) takes calls in passworded sessions; a mailer poll is binkd run
// as a client until it is done. The daemons are stopped by their process ids. The BBSes form a
// full mesh unless a test links them otherwise (a leaf behind a hub).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace postrel::testing {

// A program started for a test, stopped by its process id when it has not ended by itself.
class ChildProcess {
 public:
  // Standard output and error are appended to `log`; standard input is /dev/null.
  ChildProcess(const std::vector<std::string>& argv, const std::string& log);
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits at most `limit` for the program to end: its exit status, 128 + n when signal n ended
  // it, -1 when it has not ended.
  int Wait(std::chrono::milliseconds limit);
  // SIGTERM, and SIGKILL when that has not ended it within five seconds.
  void Stop();
  // SIGKILL at once, and waits for the end.
  void Kill();

 private:
  pid_t pid_ = -1;
};

// How one BBS of the test network is joined to the others.
struct BbsLinks {
  std::vector<int> calls;     // the BBSes its mailer has sessions with (binkd's node lines)
  std::vector<int> nodeList;  // node.dat: the BBSes it sends store updates to
  // A leaf: CrashMail routes all its netmail to this BBS; -1: straight to each destination.
  int hub = -1;
  // A leaf's file attaches go through the hub too (NODIRECTATTACH); otherwise CrashMail sends
  // them straight to their destination, whatever its netmail route.
  bool attachesThroughHub = true;
  // A hub: CrashMail passes on the file attaches routed through it (FILEATTACH).
  bool routesFileAttaches = false;
};

class FidoNet {
 public:
  static constexpr int kBbsCount = 3;

  // The BBSes 1:100/1, 1:100/2 and 1:100/3, below root/a, root/b and root/c, each with the
  // other two in its node list; nothing is started yet.
  explicit FidoNet(const std::string& root);
  ~FidoNet();

  // Whether binkd and crashmail are installed.
  static bool Available();
  // Before Start: binkd of BBS i names a duplicate "SHOP9.OR0" rather than "SHOP9.ORD.1".
  void UseExtensionRenameStyle(int i) { bbses_[i].extensionRenameStyle = true; }
  // Before Start (or between Stop and Start): how BBS i is joined to the others; node.dat is
  // written at once.
  void Link(int i, const BbsLinks& links);
  // Starts the three binkd daemons and waits until each takes calls; what failed, or "".
  std::string Start();
  void Stop();

  TestBbs& Mall(int i) { return *bbses_[i].mall; }
  const std::string& Root(int i) const { return bbses_[i].root; }
  const std::string& Outbound(int i) const { return bbses_[i].outbound; }
  const std::string& Packets(int i) const { return bbses_[i].packets; }
  const std::string& Insecure(int i) const { return bbses_[i].insecure; }

  // postrel run as the sysop runs it, with STOREVIA_NETMAIL_FIRST=2 and STOREVIA_TOSSER_COPIES
  // naming CrashMail's PACKETDIR, and `settings` besides.
  RunOutcome Postrel(int i, platform::Clock& clock, Screen& screen,
                     platform::Settings settings = {});
  // "crashmail SETTINGS <prefs> <what>" ("SCAN", "TOSS"): its exit status; its output is
  // appended to root/x/crashmail.out.
  int CrashMail(int i, const char* what);
  // The mailer calls the BBSes it has mail for and ends when it is done: binkd's exit status, -1
  // when it did not end within a minute. Returns once the answering daemons have finished their
  // side of the sessions too.
  int Poll(int i);
  // A tosser that sends an attachment from where it lies and kills the message (hpt and several
  // BBS packages' tossers work so): a "^" line in the destination's flow file, then the message
  // is deleted.
  void TossInPlace(int i);
  // The mailer of BBS `from` is to send the file at `path` to BBS `to` and delete it once sent, as
  // a tosser of an older mall's BBS would leave it ("^" in the flow file).
  void QueueFile(int from, int to, const std::string& path);
  // What binkd of BBS i logged.
  std::string BinkdLog(int i) const;

 private:
  struct Bbs {
    std::string root;
    std::unique_ptr<TestBbs> mall;
    int port = 0;
    std::string outbound, packets, insecure;
    std::unique_ptr<ChildProcess> daemon;
    bool extensionRenameStyle = false;
    BbsLinks links;
  };
  void WriteConfigs(int i);

  Bbs bbses_[kBbsCount];
};

}  // namespace postrel::testing
