// Fuzzes the reader of the node list "node.dat". Besides the sanitizers it checks that a list is
// read as whole groups of four lines (one BBS each) or refused, that an address value becomes a
// 16-bit number or a failure, and that the list written out again reads back the same.
#include <cstddef>
#include <cstdint>

#include "malldata/netfiles.h"
#include "platform/fuzz_testing.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string_view text = platform::FuzzBytes(data, size);
  Result<std::vector<NodeAddress>> nodes = ParseNodeList(text);
  std::vector<std::string> lines = SplitLines(text);
  while (!lines.empty() && platform::TrimRight(lines.back()).empty()) lines.pop_back();
  FuzzCheck(nodes.ok() == (lines.size() % 4 == 0));
  if (!nodes) return 0;
  FuzzCheck(nodes->size() * 4 == lines.size());
  std::vector<std::string> written;
  for (const NodeAddress& node : *nodes) {
    for (const std::string* value : {&node.zone, &node.net, &node.node, &node.point}) {
      FuzzCheck(value->find_first_of("\r\n") == std::string::npos);
      (void)AddressNumber(*value);
      written.push_back(*value);
    }
  }
  // Blank lines at the very end are no BBS, so a list whose last value is blank is left out.
  if (written.empty() || platform::TrimRight(written.back()).empty()) return 0;
  Result<std::vector<NodeAddress>> again = ParseNodeList(JoinLines(written));
  FuzzCheck(again.ok() && again->size() == nodes->size());
  for (size_t i = 0; i < nodes->size(); ++i) {
    FuzzCheck(AddressText((*again)[i]) == AddressText((*nodes)[i]));
  }
  return 0;
}
