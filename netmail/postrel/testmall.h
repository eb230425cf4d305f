// Test help: a BBS's mall directory with its netmail and inbound folders in a temporary folder,
// MAIL.CFG, node.dat, stores and order files, and a look at the messages postrel left.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "malldata/netfiles.h"
#include "netmail/postrel/netmail.h"
#include "platform/tempdir_testing.h"

namespace postrel {

// A fresh folder under TMPDIR, removed with the object; throws when none can be made.
class TempFolder : public platform::TemporaryDirectory {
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

}  // namespace postrel
