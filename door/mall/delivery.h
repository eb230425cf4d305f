// Order delivery: the sending method, the order form appended whole to the store order file or
// written to the order download file and offered to the caller, and the cart finished.
#pragma once

#include "door/mall/mallsession.h"
#include "door/portico/session.h"
#include "malldata/checkout.h"

namespace mall {

// Asks how the order is sent and delivers it; the cart file is deleted afterwards. True when the
// order went out; false when the store file had gone meanwhile or the store order file stayed
// locked past the lock limit (the cart then stays).
bool DeliverOrder(portico::Session& session, MallSession& visit,
                  const malldata::CheckoutOrder& order);

}  // namespace mall
