/*
 * Builds a small BBS on disk for the tests and reads back what a run left there. The constructor
 * makes the folders and setup files that the other methods write into or read; a TestBbs itself
 * keeps only paths and its address, so the disk is the shared state. Update requests and messages
 * are therefore read afresh at each call.
 */
#include "netmail/postrel/postrel_testing.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "platform/files_testing.h"
#include "platform/status.h"

namespace postrel::testing {

namespace fs = std::filesystem;

malldata::NodeAddress Address(std::string zone, std::string net, std::string node,
                              std::string point) {
  return {std::move(zone), std::move(net), std::move(node), std::move(point)};
}

// Throws on failure, so a test cannot go on with a mall that is only partly set up.
void WriteFile(const std::string& path, const std::string& bytes) {
  if (!platform::testing::WriteTestFile(path, bytes))
    throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) { return platform::testing::ReadTestFile(path); }

// The error_code form returns false where the path cannot be examined, instead of throwing.
bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// A folder that is missing yields an empty list, as an empty one does. Directories are passed over
// but their files are listed with them, such as "1/F0.ORD"; sorting is needed because directory
// order is unspecified.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TestBbs::TestBbs(const std::string& root, const malldata::NodeAddress& own,
                 const std::vector<malldata::NodeAddress>& nodeList)
    : mall(root + "/mall"), netmail(root + "/netmail"), inbound(root + "/inbound"), address(own) {
  for (const std::string& folder : {mall, netmail, inbound}) fs::create_directories(folder);
  WriteFile(MallFile("MAIL.CFG"), malldata::JoinLines({"Test BBS", own.zone, own.net, own.node,
                                                       own.point, mall, netmail, inbound}));
  std::vector<std::string> lines;
  // Four lines per node in zone, net, node, point order; kNorth becomes 1, 374, 16, 0.
  for (const malldata::NodeAddress& node : nodeList) {
    for (const std::string& line : {node.zone, node.net, node.node, node.point}) {
      lines.push_back(line);
    }
  }
  WriteFile(MallFile("node.dat"), malldata::JoinLines(lines));
}

void TestBbs::AddStore(const std::string& code, const malldata::NodeAddress& home) const {
  // The fields are filled by position, `home` first; that address decides whether the store
  // belongs to this BBS or another.
  malldata::RegistryRecord record{home.zone,  home.net, home.node, home.point,
                                  "Lund, SE", code,     "secret",  "Ann Owner"};
  WriteFile(MallFile(code + ".INF"),
            *malldata::RegistryText(record, malldata::kDefaultScrambleKey));
  WriteFile(MallFile(code + ".STR"), "store record of " + code);
  WriteFile(MallFile(code + ".DPT"), "product records of " + code);
}

void TestBbs::RequestUpdate(const std::string& code) const {
  // The log is rewritten with the code added at its end, so requests keep their order and a
  // repeated code appears twice.
  std::string log = Exists(MallFile("update.log")) ? ReadFile(MallFile("update.log")) : "";
  WriteFile(MallFile("update.log"), log + code + "\r\n");
}

std::vector<TestBbs::Message> TestBbs::Messages() const {
  std::vector<Message> messages;
  for (const auto& entry : fs::directory_iterator(netmail)) {
    std::string name = entry.path().filename().string();
    // The match is case-sensitive and wants at least one character before the extension, as in
    // "2.msg".
    if (name.size() < 5 || name.substr(name.size() - 4) != ".msg") continue;
    std::string bytes = ReadFile(entry.path().string());
    Result<NetmailHeader> header = ParseHeader(bytes);
    if (!header) continue;
    // stoi stops at the dot, so "12.msg" gives 12.
    messages.push_back({std::stoi(name), *header, bytes.substr(kNetmailHeaderSize)});
  }
  // By number, 9 comes before 10; sorting by file name would turn them round.
  std::sort(messages.begin(), messages.end(),
            [](const Message& a, const Message& b) { return a.number < b.number; });
  return messages;
}

// Only the uncompressed sizes change; the data and compressed sizes stay as they were.
void DeclareEntrySizes(const std::string& archive, uint32_t size) {
  std::string bytes = ReadFile(archive);
  auto patch = [&](std::string_view signature, size_t offset) {
    for (size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + signature.size())) {
      // Lowest byte first, as ZIP stores numbers: 1000 is written as E8 03 00 00.
      for (size_t i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(size >> (8 * i));
    }
  };
  // The size sits 22 bytes into a local header but 24 into a directory record, which has an extra
  // two-byte version field.
  patch(std::string_view("PK\x03\x04", 4), 22);
  patch(std::string_view("PK\x01\x02", 4), 24);
  WriteFile(archive, bytes);
}

}  // namespace postrel::testing
