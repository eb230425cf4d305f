// The store manager menu: the store owner's login by store code and password, and the nine
// actions on the store's files (downloads, uploads, deleting the store or its orders, asking for
// the store to be sent to the network through the update log).
#pragma once

#include <optional>
#include <string>

#include "door/portico/session.h"

namespace mall {

namespace position {
inline constexpr int kStoreManager = 395;
}  // namespace position

// The store code typed at the login when it names a registered store and the password matches;
// nothing (after the message) otherwise. The code is checked as a store code before any file is
// named after it, and the password is echoed on neither screen.
std::optional<std::string> storeManagerLogin(portico::Session& session);

// The menu for the store `storeCode`, until item 9.
void RunStoreManagerMenu(portico::Session& session, const std::string& storeCode);

// Main menu item "S": the login, then the menu.
void StoreManagerMenu(portico::Session& session);

}  // namespace mall
