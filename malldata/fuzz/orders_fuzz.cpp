// Fuzzes the reading of store order files, which arrive from other BBSes and are cut into orders
// by their opening byte 0x01. Besides the sanitizers it checks that no byte is lost or added:
// the orders put together are the file from the first order on, each opens with 0x01 at the
// start of a line, and there is one order per such line.
#include <cstddef>
#include <cstdint>

#include "malldata/orderform.h"
#include "platform/fuzz_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::FuzzCheck;
  const std::string_view text = platform::FuzzBytes(data, size);
  const std::vector<std::string> orders = malldata::SplitOrders(text);

  size_t openings = 0;
  size_t first = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lineStart =
        i == 0 || text[i - 1] == '\n' || (text[i - 1] == '\r' && text[i] != '\n');
    if (lineStart && text[i] == '\x01') {
      ++openings;
      if (first == std::string_view::npos) first = i;
    }
  }
  FuzzCheck(orders.size() == openings);
  std::string joined;
  for (const std::string& order : orders) {
    FuzzCheck(!order.empty() && order[0] == '\x01');
    joined += order;
  }
  FuzzCheck(first == std::string_view::npos ? joined.empty() : joined == text.substr(first));
  return 0;
}
