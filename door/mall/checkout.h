// Checkout: the caller's cart turned into a priced order (addresses, shipping method, tax,
// totals, payment method and card details), screen by screen, with three ways back to the order
// menu that leave the cart as it was.
#pragma once

#include <optional>

#include "door/mall/mallsession.h"
#include "door/portico/session.h"
#include "malldata/checkout.h"
#include "malldata/store.h"

namespace mall {

// The common start of every checkout screen: the "Processing Your Order" box, the cursor on row 8.
void CheckoutScreen(portico::Session& session);

// The store file of the visit read afresh. When it has gone (another node deleted the store) the
// caller is told and nothing is returned; no file is created in its place.
std::optional<malldata::StoreRecord> ReadVisitStore(portico::Session& session,
                                                    const MallSession& visit);

// The checkout screens up to the confirmed final totals; nothing when the caller went back to the
// order menu (or could not go on). Reads the cart, never writes it.
std::optional<malldata::CheckoutOrder> CheckoutScreens(portico::Session& session,
                                                       MallSession& visit);

// Order menu item 7: checkout, then the delivery of the order. True when the order was sent and
// the visit ends (back to the main menu); false when the caller is back in the order menu.
bool Checkout(portico::Session& session, MallSession& visit);

}  // namespace mall
