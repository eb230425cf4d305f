// The node's cart between calls and between stores. A cart file outlives a call that ends
// without sending it; its note says which store it belongs to and which lines earlier calls
// left. A caller session starts by settling what an earlier call on the node left: the order
// download file goes (it may hold a card number), an order a killed call was appending is found
// in the store order file or not (never sent twice), and a cart still holding products is shown
// to the new caller, who may send it or empty it, its stock going back to the store. The session
// ends by removing the note and the emptied cart file when no cart is left. While the session
// lasts, a cart emptied (its order sent, cancelled, the store left) keeps its file, empty, and
// counts as none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/mall/mallsession.h"
#include "door/portico/session.h"
#include "malldata/cartnote.h"
#include "platform/status.h"

namespace mall {

// Settles the node's files at the start of a caller session and returns the lines that tell the
// caller of a cart an earlier call left (none when there is no such cart).
std::vector<std::string> SettleNodeFiles(portico::Session& session);

// The note of the node's cart, with an order an earlier call was appending settled first. False
// (after telling the caller) while that cannot be settled: the store order file stays locked.
bool SettledCartNote(portico::Session& session, malldata::CartNote& note);

// Whether the cart may take products of, and be sent to, the visit's store: a cart holding
// products of another store may not. Tells the caller why not: at row 21 (`onProductScreen`) or
// on a screen of its own.
bool CartFitsStore(portico::Session& session, MallSession& visit, bool onProductScreen);

// Makes the note name the visit's store before its first product goes into the cart (after
// CartFitsStore said it may); the failure when the note cannot be written.
platform::Status NoteCartStore(portico::Session& session, MallSession& visit);

// What emptying the cart did with the lines earlier calls left.
struct StockReturned {
  int returned = 0;     // lines whose stock went back to the store
  int notReturned = 0;  // lines whose product the store no longer has (or whose store is unknown)
};
// Empties the cart (cancel, leaving the store): the stock of the lines earlier calls left goes
// back to their store, then the cart and its note are emptied. Lines of this call keep their stock
// taken, as a cancelled cart always has. Nothing while the cart's earlier order cannot be settled
// (the cart then stays).
std::optional<StockReturned> DiscardCart(portico::Session& session);

// The cart and its note once its order has gone out: both are emptied.
void FinishCart(portico::Session& session);

// At the end of a caller session that settled the node's files: without a cart (none, or an
// emptied one) the cart file and the note go (while the session lasts both stay, emptied, for
// the next order). Never ends the session: a
// note that cannot be deleted is logged.
void TidyNodeFiles(portico::Session& session);

}  // namespace mall
