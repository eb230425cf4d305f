// Fuzzes the reading of stored netmail messages the tosser and other programs leave in the
// netmail folder: the 190-byte header, the subjects postrel takes from the messages, the
// high-water mark of "1.msg" and the next message number. Besides the sanitizers it checks that
// a header read is written back to 190 bytes that read the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "netmail/postrel/netmail.h"

namespace postrel {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameHeader(const NetmailHeader& a, const NetmailHeader& b) {
  return a.fromName == b.fromName && a.toName == b.toName && a.subject == b.subject &&
         a.dateTime == b.dateTime && a.timesRead == b.timesRead && a.destNode == b.destNode &&
         a.origNode == b.origNode && a.cost == b.cost && a.origNet == b.origNet &&
         a.destNet == b.destNet && a.destZone == b.destZone && a.origZone == b.origZone &&
         a.destPoint == b.destPoint && a.origPoint == b.origPoint && a.replyTo == b.replyTo &&
         a.attributes == b.attributes && a.nextReply == b.nextReply;
}

// One netmail folder for the whole run, holding the input as "1.msg"; removed when the fuzzer
// ends.
struct RunFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz-netmail-" + std::to_string(::getpid()));
  RunFolder() { std::filesystem::create_directories(path); }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string NetmailFolder() {
  static const RunFolder folder;
  return folder.path.string();
}

}  // namespace
}  // namespace postrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace postrel;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Result<NetmailHeader> header = ParseHeader(bytes);
  Check(header.ok() == (size >= kNetmailHeaderSize));
  if (header) {
    Check(header->fromName.size() <= 36 && header->toName.size() <= 36);
    Check(header->subject.size() <= 72 && header->dateTime.size() == 20);
    const std::string written = SerializeHeader(*header);
    Check(written.size() == kNetmailHeaderSize);
    Result<NetmailHeader> again = ParseHeader(written);
    Check(again.ok() && SameHeader(*header, *again));
  }

  const std::string folder = NetmailFolder();
  {
    std::ofstream message(folder + "/1.msg", std::ios::binary | std::ios::trunc);
    message.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const DosPath netmail(folder);
  Result<MessageSubjects> subjects = SubjectsOfMessages(netmail);
  Check(subjects.ok());
  Check(subjects->unsent.size() + subjects->sent.size() <= 1);
  Result<int> mark = HighWaterMark(netmail);
  Check(mark.ok() && *mark >= 0 && *mark <= 65535);
  Result<int> next = nextMessageNumber(netmail, 1);
  Check(next.ok() && *next >= 2);
  return 0;
}
