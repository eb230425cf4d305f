// Fuzzes the GTUSER.BBS reader (its file is never written back) with damaged lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  SessionState state;
  if (ParseGtuserBbs(bytes, fuzz::kNow, caller, state)) return 0;
  fuzz::Check(caller.securityLevel >= 1 && caller.securityLevel <= 63);
  fuzz::Check(caller.logonTime.size() <= 5);
  return 0;
}
