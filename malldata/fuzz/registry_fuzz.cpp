// Fuzzes the registry file reader with damaged registry files from other BBSes. Besides the
// sanitizers it checks that a record read is written out and read back the same, that a stored
// password matches itself as typed, and that a code taken as a store code names only files
// inside the mall directory, without a control byte.
#include <cstddef>
#include <cstdint>

#include "malldata/registry.h"
#include "platform/fuzz_testing.h"

namespace malldata {
namespace {

bool SameRecord(const RegistryRecord& a, const RegistryRecord& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point &&
         a.location == b.location && a.storeCode == b.storeCode && a.password == b.password &&
         a.ownerName == b.ownerName;
}

void CheckNamesStayInside(std::string_view code) {
  for (const std::string& name : {StoreFileName(code), ProductFileName(code),
                                  RegistryFileName(code), StoreOrderFileName(code)}) {
    platform::FuzzCheck(name.find_first_of("/\\:") == std::string::npos);
    platform::FuzzCheck(name.find("..") == std::string::npos && !HoldsControlBytes(name));
    platform::FuzzCheck(StoreCodeOfFileName(name) == code);
  }
}

}  // namespace
}  // namespace malldata

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  Result<RegistryRecord> record =
      ParseRegistry(platform::FuzzBytes(data, size), kDefaultScrambleKey);
  if (!record) return 0;
  FuzzCheck(PasswordMatches(record->password, record->password));
  if (IsValidStoreCode(record->storeCode)) CheckNamesStayInside(record->storeCode);
  Result<std::string> text = RegistryText(*record, kDefaultScrambleKey);
  if (!text) return 0;
  Result<RegistryRecord> again = ParseRegistry(*text, kDefaultScrambleKey);
  FuzzCheck(again.ok() && SameRecord(*record, *again));
  return 0;
}
