// The product editor's main menu, and the deletion of the whole product file behind a warning.
#pragma once

#include "offline/stocker/session.h"

namespace stocker {

// Shows the main menu and carries out each choice until "  Quit".
void MainMenu(Session& session);

// The warning, then the product file deleted when the owner chose "Continue".
void DeleteProductFile(Session& session);

}  // namespace stocker
