// Fuzzes the USERS.SYS record reader (both layouts) and its write-back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/portico/fuzz/fuzzcheck.h"
#include "door/portico/getsys.h"
#include "door/portico/putsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace portico;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CallerRecord caller;
  SessionState state;
  if (ParseUsersSysRecord(bytes, caller)) return 0;
  size_t carried = caller.carriedRecords[kUsersSysRecord].size();
  fuzz::Check(carried == kUsersSysShortSize || carried == kUsersSysLongSize);
  // Whatever the record held, the expiry text comes back as a day number.
  caller.expirationDate = std::string(bytes.substr(40, 6));
  std::string record = RenderUsersSysRecord(caller, state, fuzz::kNow);
  fuzz::Check(record.size() == carried);
  fuzz::Check(record.compare(0, 39, bytes.substr(0, 39)) == 0);
  return 0;
}
