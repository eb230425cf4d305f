// The entry screen and the ten questions of a product: the add dialogue asks them all in turn,
// the edit dialogue one at a time.
#pragma once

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

// How numbers are typed: the add dialogue takes a line's textValue (not a number counts as 0),
// the edit dialogue a number answer after "? " (refused with "Redo from start").
enum class Dialogue { kAdd, kEdit };

// Asks `field` on a fresh entry screen and stores the answer in session.product. A weight outside
// -32768..32767 is refused with a message and asked again, so no wrong value is ever stored.
// The days on sale set saleStart to today and saleEnd to today + days.
void AskField(Session& session, Field field, Dialogue dialogue);

}  // namespace stocker
