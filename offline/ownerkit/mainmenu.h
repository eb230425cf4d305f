// The frame of ownerkit: the opening screen with its rolling boxes and the store code question,
// the main menu, and the rule that any failure of an action returns to the main menu with its
// message.
#pragma once

#include <string>

#include "offline/ownerkit/ownerkit.h"
#include "platform/status.h"

namespace ownerkit {

// The boxes, "Press [ENTER]" and the store code question, asked again with the reason while
// the code is not one stocker takes (malldata::StoreCodeProblem): it names files and stocker's
// command line.
void OpeningScreen(Owner& owner);

// The main menu until "  Quit"; returns when the owner quits.
void MainMenu(Owner& owner);

// Starts the stocker beside ownerkit with the store code and waits for it. A stocker that ends
// with a failure is the failure, with its exit status and the last line it wrote on its
// standard error.
platform::Status StoreMaintenance(Owner& owner);

// The opening screen, then the main menu.
void RunOwnerkit(Owner& owner);

}  // namespace ownerkit
