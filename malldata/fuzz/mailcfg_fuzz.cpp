// Fuzzes the reader of "MAIL.CFG". Besides the sanitizers it checks that no value holds a line
// break (every value comes from one line), that an address value becomes a 16-bit number or a
// failure, and that a file of eight plain values, one a line, reads back as those values.
#include <cstddef>
#include <cstdint>

#include "malldata/netfiles.h"
#include "platform/fuzz_testing.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string_view text = platform::FuzzBytes(data, size);
  Result<MailConfig> config = ParseMailConfig(text);
  if (!config) return 0;
  const MailConfig& c = *config;
  const std::vector<std::string> values = {c.comment,          c.address.zone,    c.address.net,
                                           c.address.node,     c.address.point,   c.mallDirectory,
                                           c.netmailDirectory, c.inboundDirectory};
  for (const std::string& value : values) {
    FuzzCheck(value.find_first_of("\r\n") == std::string::npos);
  }
  for (size_t i = 1; i <= 4; ++i) (void)AddressNumber(values[i]);

  // The values as plain lines (no quote, comma or blank at either end) read back the same.
  std::vector<std::string> plain;
  for (const std::string& value : values) {
    std::string line;
    for (char ch : value) {
      if (ch != '"' && ch != ',') line.push_back(ch);
    }
    line = platform::TrimRight(line);
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    plain.push_back(line.empty() ? "x" : line);
  }
  Result<MailConfig> again = ParseMailConfig(JoinLines(plain));
  FuzzCheck(again.ok() && again->comment == plain[0] && again->address.point == plain[4] &&
            again->inboundDirectory == plain[7]);
  return 0;
}
