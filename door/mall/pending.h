// Activities of the menus that this door does not offer yet: they say so and return.
#pragma once

#include "door/mall/mallsession.h"
#include "door/portico/session.h"

namespace mall {

// Order menu item 7. Returns true when the visit ends with it (never, for now).
bool Checkout(portico::Session& session, MallSession& visit);
// Main menu item "O".
void OfflineManagerDownload(portico::Session& session);
// Main menu item "S".
void StoreManagerMenu(portico::Session& session);

}  // namespace mall
