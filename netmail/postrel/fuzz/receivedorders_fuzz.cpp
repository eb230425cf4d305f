// Fuzzes the check of a received order file, the text postrel appends from it. Besides the
// sanitizers it checks what the check promises of a file it takes: the text splits into orders
// with nothing before the first, as many as it counted, no line longer than the limit and no NUL
// byte, every line ended by CR LF, and the same text whatever size the pieces are read in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "malldata/orderform.h"
#include "netmail/postrel/orderfilecheck.h"
#include "platform/fuzz_testing.h"

namespace {

std::string WholeText(const platform::FileHandle& file, size_t piece) {
  postrel::ReceivedOrderText text(file, piece);
  std::string whole;
  for (;;) {
    platform::Result<std::string> next = text.Next();
    platform::FuzzCheck(next.ok());
    if (next->empty()) return whole;
    whole += *next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::FuzzCheck;
  const std::string path = platform::FuzzFile("SHOP1.ORD", platform::FuzzBytes(data, size));
  platform::Result<platform::FileHandle> file = postrel::OpenReceivedFile(platform::DosPath(path));
  FuzzCheck(file.ok());
  platform::Result<postrel::OrderFileCheck> check = postrel::CheckReceivedOrders(*file, 1 << 20);
  FuzzCheck(check.ok());
  if (check->refusal) return 0;
  const std::string text = WholeText(*file, 64 * 1024);
  FuzzCheck(static_cast<int64_t>(text.size()) == check->textLength);
  FuzzCheck(WholeText(*file, 1 + size % 13) == text);
  const std::vector<std::string> orders = malldata::SplitOrders(text);
  FuzzCheck(static_cast<int64_t>(orders.size()) == check->orders);
  std::string joined;
  for (const std::string& order : orders) joined += order;
  FuzzCheck(joined == text);
  size_t lineStart = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    FuzzCheck(text[at] != '\0');
    if (text[at] == '\r') FuzzCheck(at + 1 < text.size() && text[at + 1] == '\n');
    if (text[at] == '\n') {
      FuzzCheck(at > 0 && text[at - 1] == '\r');
      FuzzCheck(at - 1 - lineStart <= postrel::kMaxOrderLineBytes);
      lineStart = at + 1;
    }
  }
  FuzzCheck(text.empty() || text.back() == '\n');
  return 0;
}
