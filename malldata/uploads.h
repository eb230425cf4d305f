// What an uploaded store or product file must be before it replaces the live one, and what a
// product upload changes in the stock counts the doors keep. A file of the wrong kind (a store
// file sent into the product slot) or no mall file at all never reaches a caller's screen.
#pragma once

#include <string>
#include <vector>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace malldata {

// XMODEM sends whole blocks of 128 bytes, the last one padded with ^Z: padding of fewer than 128
// ^Z bytes after the last whole record is not part of the file.
inline constexpr size_t kTransferBlock = 128;

// Empty when `path` holds one store record (1254 bytes, perhaps followed by XMODEM padding) whose
// numbers are numbers a store may hold; otherwise why not, in a sentence for the owner.
Result<std::string> StoreUploadProblem(const DosPath& path);
// Empty when `path` holds one or more whole product records (perhaps followed by XMODEM padding),
// each with numbers a product may hold; otherwise why not, naming the first product that is not.
// Read a piece at a time, so memory stays the same whatever the size of the file.
Result<std::string> ProductUploadProblem(const DosPath& path);
// Cuts XMODEM padding after the last whole record of `recordSize` bytes off the file.
Status CutTransferPadding(const DosPath& path, size_t recordSize);

// A stock count that an uploaded product file changes: the product of the same record number
// with the same stock number in the old file had another inventory.
struct StockChange {
  int number = 0;
  std::string stockNumber;  // trailing blanks removed
  double before = 0;
  double after = 0;
};
struct StockChanges {
  int oldCount = 0;
  int newCount = 0;
  int changed = 0;                  // products whose stock count changes
  int replaced = 0;                 // record numbers that hold another stock number now
  std::vector<StockChange> listed;  // the first of the changes, at most as many as asked for
};
// Compares the two product files record by record, streamed; a missing old file has no products.
Result<StockChanges> CompareStockCounts(const DosPath& oldFile, const DosPath& newFile,
                                        size_t listed);

}  // namespace malldata
