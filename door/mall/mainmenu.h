// The door's entry and spine: program identity, the choice between store registration and a
// caller session, the opening screens, and the main menu every activity returns to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/mall/storetable.h"
#include "door/portico/session.h"

namespace mall {

inline constexpr std::string_view kDoorTitle = "Quillsoft's Storevia ";
inline constexpr std::string_view kDoorVersion = ".90";

// The command tail, leading blanks removed and upper-cased, is exactly "ADD".
bool IsRegistrationTail(const std::vector<std::string>& arguments);

// The whole door on the session's machine: registration mode, or a caller session until it
// ends. Returns the program's exit code; `afterwords` receives what registration mode has to say
// once the local screen is given back, or the caller session's last words.
int RunShopdoor(portico::Session& session, std::string* afterwords = nullptr);

// The opening screens up to the first store scan, with `notice` (what an earlier call left in
// the cart) below the title box.
StoreTable OpeningScreens(portico::Session& session, const std::vector<std::string>& notice = {});
// The main menu; it is left only by the end of the session.
[[noreturn]] void MainMenu(portico::Session& session, StoreTable& table);

}  // namespace mall
