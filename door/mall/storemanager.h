// The store manager menu: the store owner's login by store code and password, and the nine
// actions on the store's files (downloads, uploads, deleting the store or its orders, asking for
// the store to be sent to the network through the update log).
#pragma once

#include <optional>
#include <string>

#include "door/portico/session.h"

namespace mall {

// The logins of one call. The menu hands out order files with card numbers: each wrong password
// costs a longer wait than the one before, and the call ends at the last one allowed.
struct StoreManagerLogins {
  static constexpr int kWrongPasswordsPerCall = 3;
  int wrongPasswords = 0;
};

// The store code typed at the login when it names a registered store and the password matches;
// nothing (after the message) otherwise. The code is checked as a store code before any file is
// named after it, and the password is echoed on neither screen. A wrong password is logged in
// PORTICO.ERR (the store code, never the password typed), waited for, and counted in `logins`;
// the last one allowed ends the session.
std::optional<std::string> storeManagerLogin(portico::Session& session, StoreManagerLogins& logins);

// The menu for the store `storeCode`, until item 9.
void RunStoreManagerMenu(portico::Session& session, const std::string& storeCode);

// Main menu item "S": the login, then the menu.
void StoreManagerMenu(portico::Session& session, StoreManagerLogins& logins);

}  // namespace mall
