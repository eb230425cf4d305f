// Test help: mall networks built from the network guide's own files (network/<topology>/<bbs>/ and
// the round scripts), each BBS below a folder of its own that stands for its root: every path of
// the guide gets that folder in front (by a short link to it, so that the mall path stays about as
// short as the guide's), binkd listens on 127.0.0.1 at a port picked free, and the
// other BBSes' host names become 127.0.0.1 with their ports. binkd runs as the Debian service runs
// it (answering and calling), a round is the guide's `mall-round` with the built postrel, bounded
// in time. The daemons are stopped by their process ids.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "malldata/netfiles.h"
#include "netmail/postrel/fidonet_testing.h"

namespace network::testing {

using malldata::NodeAddress;

// The guide's folder in the source tree.
std::string GuideFolder();
// The text of a guide file, `relative` to GuideFolder() ("mall-round", "mesh/north/binkd.cfg").
std::string GuideFile(const std::string& relative);
// The folders of the README guide's folder table, in its order.
std::vector<std::string> FolderTable(const std::string& readme);
// A port of 127.0.0.1 that is free now.
int FreePort();
// "1:374/14" for 1:374/14.0 (the form of binkd's node lines and the guide's texts).
std::string Aka(const NodeAddress& address);
std::string AkaWithPoint(const NodeAddress& address);

// One BBS: its address and the texts of its configuration files as the sysop wrote them, with the
// guide's own paths, host names and port.
struct BbsFiles {
  std::string name;
  NodeAddress address;
  std::string mailCfg, nodeDat, binkdCfg, crashmailPrefs;
};

// The BBSes of network/<topology>/ ("mesh", "hub"), as the guide gives them.
std::vector<BbsFiles> GuideBbses(const std::string& topology);

// A larger network made after the guide's example files: BBS i is 1:374/(100 + i). A mesh BBS
// follows mesh/lighthouse, a hub hub/lighthouse, a leaf hub/north (its one neighbour the hub);
// `links[i]` lists the BBSes i has sessions with and sends updates to.
std::vector<BbsFiles> MadeAfterTheGuide(const std::vector<std::vector<int>>& links,
                                        const std::vector<int>& hubs);

struct Order {
  std::string id;   // unique in the test
  std::string text; // the order file block, from its 0x01 line
};

class GuideNetwork {
 public:
  // Nothing is started yet; the folders of the guide's table are made below root/<name>.
  GuideNetwork(const std::string& root, std::vector<BbsFiles> bbses);
  ~GuideNetwork();
  GuideNetwork(const GuideNetwork&) = delete;
  GuideNetwork& operator=(const GuideNetwork&) = delete;

  // Whether binkd, crashmail and the built postrel are there.
  static bool Available();

  // Picks the ports, writes every file where the guide puts it and starts the binkd daemons;
  // what failed, or "".
  std::string Start();
  void Stop();
  // binkd of BBS i ended by SIGKILL, as a crash ends it: its process id file and any busy flags
  // of its sessions stay.
  void CrashDaemon(int i);

  int size() const { return static_cast<int>(bbses_.size()); }
  int IndexOf(const std::string& name) const;
  const NodeAddress& AddressOf(int i) const { return bbses_[i].files.address; }
  // Where the guide's path `guidePath` ("/srv/bbs/mall") is for BBS i.
  std::string PathOf(int i, const std::string& guidePath) const;
  std::string MallFile(int i, const std::string& name) const;

  // The guide's round on BBS i, run as the schedule runs it (sh, no terminal), at most `limit`:
  // its exit status (-1 when it did not end in time), what it printed in *output.
  int Round(int i, std::string* output,
            std::chrono::seconds limit = std::chrono::seconds(180));

  // A store homed at BBS `home`: registry, store and product files there, with `products` as the
  // product file.
  void AddStore(const std::string& code, int home, const std::string& products);
  // The same files written on every BBS (a network that has passed them round already).
  void AddStoreEverywhere(const std::string& code, int home, const std::string& products);
  // The store's owner uploaded a new product file at its home and asked for an update.
  void UpdateStore(const std::string& code, int home, const std::string& products);
  // An order appended to "<code>.ORD" of BBS i as the door appends it; its id is in the block.
  Order PlaceOrder(int i, const std::string& code, const std::string& id, int padding = 200);

  // The order ids found in "<code>.ORD" of BBS i, in file order.
  std::vector<std::string> OrderIds(int i, const std::string& code) const;
  // Whether any order file or update archive is still on its way anywhere: a "<code>.ORD" of a
  // store homed elsewhere, spooled copies, CrashMail's copies, flow files, inbound files.
  std::string InFlight() const;
  // The last lines of every BBS's binkd log and round log, for a failure message.
  std::string LogTails(int lines = 15) const;

 private:
  struct Bbs {
    BbsFiles files;
    std::string root;
    std::string shortRoot;  // a symbolic link to root, what the guide's paths are put below
    int port = 0;
    std::unique_ptr<postrel::testing::ChildProcess> daemon;
  };
  std::string Rooted(int i, const std::string& text) const;
  void WriteFiles(int i);

  std::vector<Bbs> bbses_;
  std::string shortRoot_;  // the folder of the BBSes' short names
};

}  // namespace network::testing
