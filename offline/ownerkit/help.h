// The help browser over the menu bar, the help file viewer, and the calendar screen.
#pragma once

#include <string>

#include "offline/ownerkit/ownerkit.h"
#include "platform/status.h"

namespace ownerkit {

// The introduction box, then the menu bar, until "QUIT to Main Menu" or Escape in the bar. A help
// file that cannot be read ends the browser with its failure.
platform::Status HelpBrowser(Owner& owner);

// A help file, 22 lines at a time. It is looked for in the store's folder first, then beside
// ownerkit itself, then in the folder above (the kit's, for the programs in aarch64/).
platform::Status ShowHelpFile(Owner& owner, const std::string& name);

// The month calendar on a magenta screen, paged with the arrow keys until Enter or Escape.
void CalendarScreen(Owner& owner);

}  // namespace ownerkit
