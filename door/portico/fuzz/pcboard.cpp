// Fuzzes the PCBOARD.SYS reader with its companions and the write-back of both records. The
// input is the PCBOARD.SYS record (128 bytes), the user file record (400 bytes) and PCBOARD.DAT;
// a short input leaves the later parts short or empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"
#include "door/portico/putsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view record = bytes.substr(0, std::min(bytes.size(), kPcboardSysSize));
  bytes.remove_prefix(record.size());
  std::string_view user = bytes.substr(0, std::min(bytes.size(), kPcboardUserSize));
  bytes.remove_prefix(user.size());
  CallerRecord caller;
  SessionState state;
  auto parsed = ParsePcboardSysRecord(record, PcboardUse::kDropFile, caller, state);
  if (!parsed || !*parsed) return 0;
  ParsePcboardDat(bytes, position::kPcboardSys, caller);
  ParsePcboardUserRecord(user, PcboardUse::kDropFile, caller);
  state.timeLeft = 45;
  caller.pcbSysopFlag = "X";
  std::string sys = RenderPcboardSysRecord(caller, state, PcboardUse::kDropFile);
  fuzz::Check(sys.size() == kPcboardSysSize && sys[8] == 'X');
  fuzz::Check(sys.compare(13, 10, record.substr(13, 10)) == 0);
  fuzz::Check(RenderPcboardUserRecord(caller).size() == kPcboardUserSize);
  return 0;
}
