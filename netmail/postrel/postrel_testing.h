// Test help: a BBS's mall directory with its netmail and inbound folders in a temporary folder,
// MAIL.CFG, node.dat, stores and order files, a look at the messages postrel left, and the one
// fixture of a postrel run on the test seams.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "malldata/netfiles.h"

#include "netmail/postrel/netmail.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/tempdir_testing.h"

namespace postrel::testing {

// A fresh folder under TMPDIR, removed with the object; throws when none can be made.
class TempFolder : public platform::testing::TemporaryDirectory {
 public:
  TempFolder() : TemporaryDirectory("postrel-test") {
    if (path().empty()) throw std::runtime_error("mkdtemp postrel-test");
  }
};

malldata::NodeAddress Address(std::string zone, std::string net, std::string node,
                              std::string point);

class TestBbs {
 public:
  // Creates root/mall, root/netmail and root/inbound, MAIL.CFG (with the absolute paths) and a
  // node list.
  TestBbs(const std::string& root, const malldata::NodeAddress& address,
          const std::vector<malldata::NodeAddress>& nodeList);

  std::string mall, netmail, inbound;
  malldata::NodeAddress address;

  std::string MallFile(const std::string& name) const { return mall + "/" + name; }
  // A store of this mall: registry file naming `home`, store and product files.
  void AddStore(const std::string& code, const malldata::NodeAddress& home) const;
  void RequestUpdate(const std::string& code) const;

  // The messages of the netmail folder, by number.
  struct Message {
    int number = 0;
    NetmailHeader header;
    std::string text;
  };
  std::vector<Message> Messages() const;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Sets the size every entry of a ZIP archive declares, in its local header and its directory
// record alike, as a hostile archive may lie.
void DeclareEntrySizes(const std::string& archive, uint32_t size);
// Every file below `folder`, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder);

// A screen that lets another program act when the run shows the `nth` line holding `text`.
class ScreenWithAction : public RecordingScreen {
 public:
  void At(std::string text, int nth, std::function<void()> action) {
    actions_.push_back({std::move(text), nth, std::move(action)});
  }
  void Line(const ScreenLine& line) override {
    RecordingScreen::Line(line);
    for (Action& action : actions_) {
      if (line.text.find(action.text) != std::string::npos && --action.nth == 0) action.run();
    }
  }

 private:
  struct Action {
    std::string text;
    int nth;
    std::function<void()> run;
  };
  std::vector<Action> actions_;
};

// The day and the BBSes most runs use: this BBS 1:374/14 and its neighbour 1:374/16.
inline const platform::DateTime kMarch5{1994, 3, 5, 21, 7, 33, 0};
inline const malldata::NodeAddress kHere{"1", "374", "14", "0"};
inline const malldata::NodeAddress kNorth{"1", "374", "16", "0"};

// One run of postrel at kHere with `settings`, on a test clock standing at kMarch5, into a
// recording screen; the node list names `nodeList`.
class PostrelRunTest : public ::testing::Test {
 protected:
  explicit PostrelRunTest(const std::vector<malldata::NodeAddress>& nodeList = {kNorth})
      : bbs(folder.path(), kHere, nodeList), clock(kMarch5) {}
  RunOutcome Run() { return RunPostrel(bbs.mall, clock, screen, settings); }

  platform::Settings settings;
  TempFolder folder;
  TestBbs bbs;
  platform::TestClock clock;
  RecordingScreen screen;
};

}  // namespace postrel::testing
