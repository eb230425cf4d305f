// The store information editor: its menu, the create dialogue, delete, and the way to the edit
// and list pages.
#pragma once

#include "offline/ownerkit/ownerkit.h"
#include "platform/status.h"

namespace ownerkit {

// Runs the editor menu until "  Quit". A failure of the store file ends the editor with it.
platform::Status StoreInformation(Owner& owner);

// The 46 questions, the confirmation, and the save (an answer other than N or n saves).
platform::Status CreateStore(Owner& owner);
// The warning box; "Continue" deletes the store file.
platform::Status DeleteStore(Owner& owner);

}  // namespace ownerkit
