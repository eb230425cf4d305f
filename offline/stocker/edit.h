// The edit dialogue: a product found by stock number or by record number, its fields shown
// numbered, one of them asked again and the product rewritten in its place.
#pragma once

#include <string_view>

#include "offline/stocker/session.h"

namespace stocker {

// The method box and its searches, until the owner returns to the main menu.
void EditProducts(Session& session);

// The number of the first product whose stock number, taken as a whole number, contains the
// typed number as text (numberText of both): 12 finds 12, 120 and 1234 but not 112. Stock
// numbers beyond -32768..32767 match nothing. 0 when none does.
int FindStockNumber(const DosPath& productFile, int16_t typed);

}  // namespace stocker
