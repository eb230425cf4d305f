// Fuzzes the reader of the seen-by file "SEENBY.DAT" that every update archive carries (its four
// lines and the SEEN-BY and VERSION lines after them), and the line postrel shows when the sender
// it names is refused. Besides the sanitizers it checks that what is read, written out again,
// reads back the same, that the later lines never change what the four lines say, and that
// nothing of it reaches the terminal as a control byte, in colour or plain.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "malldata/netfiles.h"
#include "netmail/postrel/screen.h"
#include "netmail/postrel/seenby.h"
#include "platform/fuzz_testing.h"

namespace postrel {
namespace {

// What the screen wrote for one line, the screen's own colour sequences taken off.
std::string ShownText(bool ansi, const std::string& text) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  platform::FuzzCheck(out != nullptr);
  {
    AnsiScreen screen(out, ansi);
    screen.Say(text);
  }
  std::fclose(out);
  std::string shown(buffer, length);
  std::free(buffer);
  platform::FuzzCheck(!shown.empty() && shown.back() == '\n');
  shown.pop_back();
  if (ansi) {
    const size_t opened = shown.find('m');
    const std::string closing = "\x1b[0m";
    platform::FuzzCheck(opened != std::string::npos && shown.size() >= closing.size() &&
                        shown.compare(shown.size() - closing.size(), closing.size(), closing) == 0);
    shown = shown.substr(opened + 1, shown.size() - closing.size() - opened - 1);
  }
  return shown;
}

}  // namespace
}  // namespace postrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string bytes(platform::FuzzBytes(data, size));
  Result<NodeAddress> address = ParseSeenBy(bytes);
  Result<postrel::UpdateSeenBy> update = postrel::ParseUpdateSeenBy(bytes);
  FuzzCheck(update.ok() == address.ok());
  if (!address) return 0;
  FuzzCheck(AddressText(update->sender) == AddressText(*address));
  const std::string written = postrel::UpdateSeenByText(*update);
  Result<postrel::UpdateSeenBy> reread = postrel::ParseUpdateSeenBy(written);
  FuzzCheck(reread.ok() && postrel::UpdateSeenByText(*reread) == written);
  for (const std::string& seen : update->seenBy) FuzzCheck(!HoldsControlBytes(seen));
  Result<NodeAddress> again = ParseSeenBy(SeenByText(*address));
  FuzzCheck(again.ok() && AddressText(*again) == AddressText(*address));
  const std::string line = "its sender " + AddressText(*address) + " is not in the node list";
  for (const bool ansi : {false, true}) {
    const std::string shown = postrel::ShownText(ansi, line);
    FuzzCheck(shown.size() == line.size() && !HoldsControlBytes(shown));
  }
  return 0;
}
