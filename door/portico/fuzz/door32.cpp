// Fuzzes the DOOR32.SYS reader (read only) with damaged files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"

// Parses arbitrary bytes and, once the parser accepts them, aborts if the comm type, local mode,
// handle and node number contradict each other; a rejected input simply ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  SessionState state;
  if (ParseDoor32Sys(bytes, fuzz::kNow, caller, state)) return 0;
  fuzz::Check(state.door32CommType >= 0 && state.door32CommType <= 2);
  // Type 0 pairs with handle -1, types 1 and 2 with 0 or more.
  fuzz::Check(state.door32CommType == 0 ? state.localMode && state.door32Handle == -1
                                        : !state.localMode && state.door32Handle >= 0);
  fuzz::Check(caller.nodeNumber >= 1);
  return 0;
}
