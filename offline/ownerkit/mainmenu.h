// The frame of ownerkit: the opening screen with its rolling boxes and the store code question,
// the main menu, and the rule that any failure of an action returns to the main menu with its
// message.
#pragma once

#include <string>

#include "offline/ownerkit/ownerkit.h"

namespace ownerkit {

// The boxes, "Press [ENTER]" and the store code question, asked again while the code would
// name a folder or look like an option.
void OpeningScreen(Owner& owner);
// A store code becomes part of file names and of stocker's command line: it may not name a
// folder (no "/", "\" or ":") or start with "-". Empty when the code is fine, else why not.
std::string StoreCodeProblem(const std::string& code);

// The main menu until "  Quit"; returns when the owner quits.
void MainMenu(Owner& owner);

// Starts the stocker beside ownerkit with the store code and waits for it.
platform::Status StoreMaintenance(Owner& owner);

// The opening screen, then the main menu.
void RunOwnerkit(Owner& owner);

}  // namespace ownerkit
