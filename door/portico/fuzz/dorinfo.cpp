// Fuzzes the DORINFOx.DEF reader and its write-back with damaged files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"
#include "door/portico/putsys.h"

// Parses arbitrary bytes and renders whatever was accepted back to text, which must be 12 or 13
// lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  SessionState state;
  if (ParseDorinfoDef(bytes, "C:\\RA\\DORINFO2.DEF", fuzz::kNow, caller, state)) return 0;
  state.timeLeft = 45;
  // The count itself aborts on an LF without a CR before it or an unfinished last line.
  int lines = fuzz::CrLfLineCount(RenderDorinfoDef(caller, state));
  fuzz::Check(lines >= 12 && lines <= 13);
  return 0;
}
