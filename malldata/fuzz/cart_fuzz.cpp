// Fuzzes the cart readers with damaged cart files: the line reader on the bytes and the door's
// reading of a whole cart file of any length. Besides the sanitizers it checks that a line is
// written back byte for byte, that a line marked deleted reads as deleted with its other fields
// kept, and that the cart's lines are the records not deleted, in order, within the count.
#include <cstddef>
#include <cstdint>

#include "malldata/cart.h"
#include "platform/fuzz_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string_view bytes = platform::FuzzBytes(data, size);
  Result<CartLine> line = ParseCartLine(bytes);
  FuzzCheck(line.ok() == (bytes.size() >= kCartLineSize));
  if (line) {
    const std::string written = SerializeCartLine(*line);
    FuzzCheck(written == bytes.substr(0, kCartLineSize));
    CartLine deleted = *line;
    MarkDeleted(deleted);
    FuzzCheck(IsDeleted(deleted));
    FuzzCheck(SerializeCartLine(deleted).substr(10) == written.substr(10));
  }

  const DosPath file(platform::FuzzFile("1.ORD", bytes));
  Result<int> count = CartLineCount(file);
  FuzzCheck(count.ok());
  Result<std::vector<NumberedCartLine>> lines = ReadCartLines(file);
  FuzzCheck(lines.ok());
  int previous = 0;
  for (const NumberedCartLine& numbered : *lines) {
    FuzzCheck(numbered.number > previous && numbered.number <= *count);
    FuzzCheck(!IsDeleted(numbered.line));
    previous = numbered.number;
  }
  return 0;
}
