// Fuzzes the order viewer's pages over store order files, which arrive from other BBSes. Besides
// the sanitizers it checks that the pages show every byte but the line ends, in rows of at most
// 80 columns and pages of at most 22 rows; that every page moves on through the file; that each
// order (a line opening with 0x01) begins a page of its own, counted as the mall counts orders;
// and that a page read again from its place is the same page (going back shows what was shown).
#include <cstddef>
#include <cstdint>

#include "malldata/takenorders.h"
#include "offline/ownerkit/orderpages.h"
#include "platform/fuzz_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::FuzzCheck;
  const std::string_view bytes = platform::FuzzBytes(data, size);
  const std::string path = platform::FuzzFile("orders.ORD", bytes);
  platform::Result<ownerkit::OrderPages> pages = ownerkit::OrderPages::Open(path);
  if (!pages) return 0;
  platform::Result<ownerkit::PagePlace> place = pages->First();
  FuzzCheck(place.ok());
  size_t shown = 0;
  int64_t orders = 0;
  for (;;) {
    platform::Result<ownerkit::OrderPage> page = pages->PageAt(*place);
    FuzzCheck(page.ok());
    FuzzCheck(page->rows.size() <= static_cast<size_t>(ownerkit::kPageRows));
    for (const std::string& row : page->rows) {
      FuzzCheck(row.size() <= static_cast<size_t>(ownerkit::kPageColumns));
      shown += row.size();
    }
    if (page->place.order > 0 && page->place.pageOfOrder == 1) ++orders;
    platform::Result<ownerkit::OrderPage> again = pages->PageAt(*place);
    FuzzCheck(again.ok() && again->rows == page->rows && again->next == page->next);
    if (page->endOfFile) break;
    FuzzCheck(page->next.offset > place->offset);
    FuzzCheck(page->lastOfOrder == (page->next.order != page->place.order));
    *place = page->next;
  }
  size_t lineEnds = 0;
  for (char c : bytes) lineEnds += c == '\r' || c == '\n';
  FuzzCheck(shown + lineEnds == bytes.size());
  platform::Result<malldata::TakenOrders> counted = malldata::TakeOrders(path);
  FuzzCheck(counted.ok() && counted->orders == orders);
  return 0;
}
