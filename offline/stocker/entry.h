// The entry screen and the ten questions of a product: the add dialogue asks them all in turn,
// the edit dialogue one at a time.
#pragma once

#include "malldata/product.h"
#include "offline/stocker/session.h"

namespace stocker {

// The fields in the order they are asked, numbered as the edit screen numbers them.
enum class Field {
  kStockNumber = 1,
  kDepartment,
  kVendor,
  kDescription,
  kWeight,
  kAmount,
  kInventory,
  kOnSale,
  kSalePrice,
  kDaysOnSale,  // sets saleEnd and saleStart
};

// How numbers are typed: the add dialogue reads them on the answer line, the edit dialogue after
// "? ". In both a number outside its range (malldata/numberrules.h) or no number at all is asked
// again with the reason, so no wrong value is ever stored.
enum class Dialogue { kAdd, kEdit };

// Asks `field` on a fresh entry screen and stores the answer in session.product. The edit
// dialogue shows the five description lines as they are, to be edited. The days on sale set
// saleStart to today and saleEnd to today + days. False when the owner left the dialogue with
// Escape (session.product then holds what was typed before).
bool AskField(Session& session, Field field, Dialogue dialogue);

// Copies the fields that asking `field` sets from `from` to `to`: what an edit changes of the
// record as it is in the file.
void CopyField(Field field, const ProductRecord& from, ProductRecord& to);

}  // namespace stocker
