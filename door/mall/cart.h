// The shopping cart of a store visit: ordering the product shown (quantity, stock check, cart
// line, running total, inventory), viewing the cart with deletions, and cancelling it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/mall/mallsession.h"
#include "door/portico/session.h"
#include "malldata/product.h"

namespace mall {

// Why a quantity cannot go into a cart line, or nothing when it can: the quantity and the line
// weight are 16-bit fields and the running total is held in 32 bits.
std::optional<std::string> QuantityProblem(int32_t quantity, const malldata::ProductRecord& product,
                                           double price, int32_t runningTotal);

// The product key "O" on product `number` as shown.
void OrderProduct(portico::Session& session, MallSession& visit, int number,
                  const malldata::ProductRecord& product);
// Order menu item 6: line by line, "D" marks the line deleted.
void ViewCart(portico::Session& session, MallSession& visit);
// Order menu item 8: deletes the cart file.
void CancelCart(portico::Session& session, MallSession& visit);

}  // namespace mall
