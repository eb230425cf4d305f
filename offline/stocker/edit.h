// The edit dialogue: a product found by stock number or by record number, its fields shown
// numbered, one of them asked again and the product rewritten in its place.
#pragma once

#include <string_view>

#include "offline/stocker/session.h"
#include "platform/dosfs.h"

namespace stocker {

// The method box and its searches, until the owner returns to the main menu.
void EditProducts(Session& session);

// The product a stock number typed at the edit names.
struct StockNumberFound {
  int number = 0;             // 0: none
  bool exact = false;         // its stock number is the answer; otherwise a number near it
  bool beyondSearch = false;  // no exact match, and the answer is a number beyond 16 bits
};
// The first product whose stock number is the answer (any case, blanks around it ignored). When
// none is and the answer is a number, the first product whose stock number is a number and, as a
// whole number, contains the typed one as text (numberText of both): 12 finds 120 and 1234 but
// not 112. Numbers beyond -32768..32767 are not searched that way.
StockNumberFound FindStockNumber(const DosPath& productFile, std::string_view answer);

}  // namespace stocker
