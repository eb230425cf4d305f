// The store front (welcome, name, description, location, phone) and the order menu, the hub of
// a store visit.
#pragma once

#include "door/mall/mallsession.h"
#include "door/mall/storetable.h"
#include "door/portico/session.h"

namespace mall {

// The MallSession of a visit to the store of table entry `entry` (file names, no file read).
MallSession NewVisit(const portico::Session& session, const StoreTable& table, int entry);

// Enters the store of table entry `entry`: the store front, then the order menu until the caller
// goes back to the main menu. A store file gone since the scan is met with a message.
void EnterStore(portico::Session& session, const StoreTable& table, int entry, int storeCount);

// The order menu of the visit; returns when the caller leaves the store.
void OrderMenu(portico::Session& session, MallSession& visit, int storeCount);

}  // namespace mall
