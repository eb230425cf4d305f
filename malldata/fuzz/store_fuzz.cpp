// Fuzzes the store record reader with damaged store files from other BBSes. Besides the
// sanitizers it checks that a file too short is refused, that what was read is written back byte
// for byte, and that every text of the record shows on a terminal without a control byte.
#include <cstddef>
#include <cstdint>

#include "malldata/store.h"
#include "platform/fuzz_testing.h"
#include "platform/text.h"

namespace malldata {
namespace {

void CheckShownSafely(std::string_view text) {
  const std::string shown = TerminalSafe(text);
  platform::FuzzCheck(shown.size() == text.size() && !HoldsControlBytes(shown));
}

}  // namespace
}  // namespace malldata

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string_view bytes = platform::FuzzBytes(data, size);
  Result<StoreRecord> store = ParseStore(bytes);
  FuzzCheck(store.ok() == (bytes.size() >= kStoreRecordSize));
  if (!store) return 0;
  FuzzCheck(SerializeStore(*store) == bytes.substr(0, kStoreRecordSize));
  for (const std::string* text : {&store->storeName, &store->ownerNames, &store->mailingAddress,
                                  &store->cityStateZip, &store->phone, &store->storeType}) {
    CheckShownSafely(*text);
  }
  for (const std::string& line : store->description) CheckShownSafely(line);
  for (const std::string& slot : store->departments) {
    CheckShownSafely(slot);
    if (DepartmentSlotUsed(slot)) FuzzCheck(SameDepartment(slot, platform::UpperCase(slot)));
  }
  return 0;
}
