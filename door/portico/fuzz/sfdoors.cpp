// Fuzzes the SFDOORS.DAT reader and its write-back with damaged files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"
#include "door/portico/putsys.h"

// Parses arbitrary bytes and renders whatever was accepted back to text, aborting unless 32 or 33
// lines result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  SessionState state;
  if (ParseSfdoorsDat(bytes, fuzz::kNow, caller, state)) return 0;
  state.timeLeft = 45;
  int lines = fuzz::CrLfLineCount(RenderSfdoorsDat(caller, state));
  // Empty text passes the line counter with 0 lines, so this range is what rejects it.
  fuzz::Check(lines >= 32 && lines <= 33);
  return 0;
}
