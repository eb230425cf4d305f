// Looking through the product file: the product listing screen and the four ways to page
// through it (backwards, forwards, one product, a keyword search).
#pragma once

#include "malldata/product.h"
#include "offline/stocker/session.h"
#include "platform/textscreen.h"

namespace stocker {

// One product on a full light grey screen, headed by its record number.
void ShowProduct(platform::TextScreen& screen, int number, const ProductRecord& product);

// The list menu and its modes, until the owner quits to the main menu.
void ListProducts(Session& session);

}  // namespace stocker
